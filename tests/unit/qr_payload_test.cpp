#include "features/chat/utils/qr_payload.h"
#include "test_main.h"

#include <QTest>

using namespace lirune;

class QrPayloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { lirune::test::hookQtMessages(); }

    void payloads_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QrPayload::Kind>("kind");
        QTest::addColumn<QString>("value");
        const auto user = QrPayload::Kind::user, login = QrPayload::Kind::login, other = QrPayload::Kind::unrecognised;
        QTest::newRow("user card") << "mirvex://user/1024?u=alice" << user << "1024";
        QTest::newRow("user, last segment") << "mirvex://user/a/b" << user << "b";
        QTest::newRow("user, encoded id") << "mirvex://user/a%20b" << user << "a b";
        QTest::newRow("user, trailing slash") << "mirvex://user/1024/" << user << "";
        QTest::newRow("user, nothing after the prefix") << "mirvex://user/" << user << "";
        QTest::newRow("login") << "mirvex://login?sid=abc" << login << "abc";
        QTest::newRow("login, more parameters") << "mirvex://login?sid=abc&x=1" << login << "abc";
        QTest::newRow("login, encoded sid") << "mirvex://login?sid=a%2Bb" << login << "a+b";
        QTest::newRow("login without sid") << "mirvex://login" << login << "";
        QTest::newRow("login with empty sid") << "mirvex://login?sid=" << login << "";
        QTest::newRow("upper-case scheme") << "MIRVEX://login?sid=abc" << other << "";
        QTest::newRow("other path") << "mirvex://chat/1" << other << "";
        QTest::newRow("plain text") << "hello" << other << "";
        QTest::newRow("web link") << "https://example.com/user/1" << other << "";
    }
    void payloads() {
        QFETCH(QString, raw);
        QFETCH(QrPayload::Kind, kind);
        QFETCH(QString, value);
        const QrPayload p = QrPayload::parse(raw);
        QCOMPARE(p.kind, kind);
        QCOMPARE(p.value, value);
    }
};

LIRUNE_TEST_MAIN(QrPayloadTest)
#include "qr_payload_test.moc"
