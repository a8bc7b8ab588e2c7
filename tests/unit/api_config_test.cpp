/*
 * Checks how server addresses are built from the configured host and how a failed request becomes
 * a text for the user. The host is set once and shared by the URL tests, which expect media links
 * to point at it when they are relative or name the local machine. Links to other hosts keep their
 * host but are moved to https. The failure texts do not depend on the configuration.
 */
#include "core/services/api/api_config.h"
#include "core/services/api/api_failure.h"
#include "test_main.h"

using namespace lirune;

class ApiConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other tests. The expected URLs below all rest on this host
    // and port.
    void initTestCase() { ApiConfig::configure(QStringLiteral("chat.example:8443"), QString()); }

    void mediaUrl_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("rooted path") << "/uploads/a.jpg" << "https://chat.example:8443/uploads/a.jpg";
        // The missing slash is added, so both spellings of the path give the same URL.
        QTest::newRow("relative path") << "uploads/a.jpg" << "https://chat.example:8443/uploads/a.jpg";
        // Scheme, host and port are all replaced, while path and query stay as they were.
        QTest::newRow("localhost with port and query") << "http://localhost:3000/uploads/a.jpg?w=10&h=20"
                                                       << "https://chat.example:8443/uploads/a.jpg?w=10&h=20";
        QTest::newRow("loopback ip, fragment dropped") << "https://127.0.0.1:9/uploads/b.png#frag"
                                                       << "https://chat.example:8443/uploads/b.png";
        QTest::newRow("loopback without path") << "http://127.0.0.1" << "https://chat.example:8443/";
        QTest::newRow("other host unchanged") << "https://cdn.example.com/x.png?sig=1" << "https://cdn.example.com/x.png?sig=1";
        // The query keeps its %2F; decoding it to a slash would change the link.
        QTest::newRow("other http host over https") << "http://img.example.org/y?s=%2F" << "https://img.example.org/y?s=%2F";
        // Port 80 belongs to plain http and is dropped with it, so https uses its own default
        // port. A port such as 8080 in the next row was chosen on purpose and stays.
        QTest::newRow("other http host, port 80") << "http://img.example.org:80/y" << "https://img.example.org/y";
        QTest::newRow("other http host, own port kept") << "http://img.example.org:8080/y" << "https://img.example.org:8080/y";
    }
    void mediaUrl() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ApiConfig::getMediaUrl(in), out);
    }

    void urls() {
        QCOMPARE(ApiConfig::baseUrl(), QStringLiteral("https://chat.example:8443/api/v1"));
        QCOMPARE(ApiConfig::wsUrl(), QStringLiteral("wss://chat.example:8443/api/v1/ws"));
    }

    void failureTexts_data() {
        // The kind travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("socket");
        QTest::addColumn<QString>("message");
        QTest::newRow("connect timeout") << int(FailureKind::connectionTimeout) << false << "连接超时，请检查网络";
        QTest::newRow("send timeout") << int(FailureKind::sendTimeout) << false << "发送超时，请检查网络";
        QTest::newRow("receive timeout") << int(FailureKind::receiveTimeout) << false << "服务器响应超时";
        QTest::newRow("certificate") << int(FailureKind::badCertificate) << false << "证书验证失败";
        QTest::newRow("connection error") << int(FailureKind::connectionError) << false << "网络连接失败，请检查网络设置";
        QTest::newRow("cancelled") << int(FailureKind::cancelled) << false << "请求已取消";
        // For the kind "other" the socket flag picks the text: no connection to the server here, a
        // general network error in the next row.
        QTest::newRow("other, socket") << int(FailureKind::other) << true << "无法连接服务器，请检查网络";
        QTest::newRow("other") << int(FailureKind::other) << false << "网络异常，请稍后重试";
    }
    void failureTexts() {
        QFETCH(int, kind);
        QFETCH(bool, socket);
        QFETCH(QString, message);
        HttpFailure f;
        f.kind = FailureKind(kind);
        f.socketError = socket;
        const FailureText t = failureText(f);
        // These failures carry no code from a server, so every row expects -1.
        QCOMPARE(t.code, qint64(-1));
        QCOMPARE(t.message, message);
    }
};

LIRUNE_TEST_MAIN(ApiConfigTest)
#include "api_config_test.moc"
