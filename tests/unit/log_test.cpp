#include "core/log/log.h"
#include "test_main.h"

using namespace lirune;

namespace {
QStringList g_seenByOuter;
void outerHandler(QtMsgType, const QMessageLogContext &, const QString &message) { g_seenByOuter << message; }
} // namespace

class LogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    void scrub_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "[WS] Connected" << "[WS] Connected";
        QTest::newRow("query token") << "wss://h/api/v1/ws?device_type=macos&token=eyJ.abc.def"
                                     << "wss://h/api/v1/ws?device_type=macos&token=***";
        QTest::newRow("query token then more") << "x?token=s3cr3t&y=1" << "x?token=***&y=1";
        QTest::newRow("access_token") << "a?access_token=zzz" << "a?access_token=***";
        QTest::newRow("bearer") << "Authorization: Bearer eyJhbGciOi.x.y" << "Authorization: Bearer ***";
        QTest::newRow("json token") << "{\"token\":\"abc\\\"def\",\"user\":1}" << "{\"token\":\"***\",\"user\":1}";
        QTest::newRow("json password") << R"({"username":"u","password":"p w"})" << R"({"username":"u","password":"***"})";
        QTest::newRow("json pay_password") << R"({"pay_password":"123456"})" << R"({"pay_password":"***"})";
        QTest::newRow("word token alone") << "token refreshed" << "token refreshed";
    }
    void scrub() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(log::scrubSecrets(in), out);
    }

    void lineFormatAndScrubbing() {
        test::clearLog();
        LOG_LINE("API", QStringLiteral("GET https://h/x?token=abc"));
        QVERIFY(test::logContains(QStringLiteral("[API] GET https://h/x?token=***")));
        // Qt's own messages go through the same scrubbing.
        qWarning() << "QWebSocket error for wss://h/ws?token=abc";
        QVERIFY(!test::capturedLog().join(QLatin1Char('\n')).contains(QLatin1String("token=abc")));
    }

    // The handler ours forwards to (QtTest's during a run) hears nothing once
    // ours is removed: its owner may be gone by then. Last of the tests: the
    // messages after it go to standard error, no longer through QtTest.
    void removedHandlerForwardsNothing() {
        const QtMessageHandler before = qInstallMessageHandler(outerHandler);
        log::installHandler();
        qWarning("forwarded");
        log::removeHandler();
        qWarning("after removal"); // Qt's default handler: standard error
        qInstallMessageHandler(before);
        QCOMPARE(g_seenByOuter, QStringList{QStringLiteral("forwarded")});
    }
};

LIRUNE_TEST_MAIN(LogTest)
#include "log_test.moc"
