// System notifications through the freedesktop plug-in against a notification
// server of our own on a private bus: each message gets its own server id,
// only the call replaces its predecessor, cancel closes the server's id, a
// click counts only for this process's notifications, and bodies are escaped
// for servers that take markup.
#include "core/platform/platform_registry.h"
#include "core/services/desktop_notification_service.h"
#include "dbus_notifier.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

using namespace lirune;

namespace {

struct NotifyCall {
    quint32 replaces = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    quint32 returned = 0;
};

// The server side of org.freedesktop.Notifications, recording every call.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    QList<NotifyCall> notified;
    QList<quint32> closed;
    quint32 nextId = 1;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int) {
        const quint32 id = replacesId ? replacesId : nextId++;
        notified.append(NotifyCall{replacesId, summary, body, actions, hints, id});
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
};

} // namespace

class DesktopNotificationsDbusTest : public QObject {
    Q_OBJECT
    QProcess _daemon;
    QString _address;
    std::unique_ptr<FakeNotificationServer> _server;
    QList<QString> _taps;
    int _connection = 0;
    QString _serverConn, _clientConn;

    DesktopNotificationService &service() { return DesktopNotificationService::instance(); }
    void click(quint32 serverId) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << serverId << QStringLiteral("default");
        QDBusConnection(_serverConn).send(signal);
    }
    bool waitForTaps(int n) {
        return QTest::qWaitFor([&] { return _taps.size() >= n; }, 5000);
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        _daemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY2(_daemon.waitForStarted(), "dbus-daemon is not installed");
        QVERIFY(_daemon.waitForReadyRead(10000));
        _address = QString::fromUtf8(_daemon.readLine()).trimmed();
        QVERIFY(!_address.isEmpty());
    }
    void cleanupTestCase() {
        _daemon.terminate();
        _daemon.waitForFinished(5000);
    }

    void init() {
        ++_connection;
        _serverConn = QStringLiteral("notify-server-%1").arg(_connection);
        _clientConn = QStringLiteral("notify-client-%1").arg(_connection);
        QDBusConnection server = QDBusConnection::connectToBus(_address, _serverConn);
        QVERIFY(server.isConnected());
        _server = std::make_unique<FakeNotificationServer>();
        QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), _server.get(),
                                      QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        QVERIFY(QDBusConnection::connectToBus(_address, _clientConn).isConnected());
        platform::registry().registerPlugin(
            std::make_shared<linux_platform::DbusNotifier>(QStringLiteral("Lirune"), _clientConn));
        DesktopNotificationService::resetForTests();
        _taps.clear();
        test::clearLog();
    }
    void cleanup() {
        DesktopNotificationService::resetForTests();
        platform::registry().clear();
        QDBusConnection(_serverConn).unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(_serverConn);
        QDBusConnection::disconnectFromBus(_clientConn);
        _server.reset();
    }

    // Messages never replace each other; the call replaces its predecessor
    // and is the one notification cancelCallNotification closes.
    void idsAndReplacement() {
        QCoro::waitFor(service().initialize());
        QVERIFY(service().isInitialized());
        service().onTap = [this](std::optional<QString> p) { _taps.append(p.value_or(QStringLiteral("<none>"))); };
        QCoro::waitFor(service().showMessageNotification(QStringLiteral("Bob"), QStringLiteral("hi"),
                                                         QStringLiteral("chat-1")));
        QCoro::waitFor(service().showMessageNotification(QStringLiteral("Team"), QStringLiteral("Ann: yo"),
                                                         QStringLiteral("chat-2")));
        QCoro::waitFor(service().showIncomingCallNotification(QStringLiteral("Carol"), true, QStringLiteral("call:7")));
        QCoro::waitFor(service().showIncomingCallNotification(QStringLiteral("Dan"), false, QStringLiteral("call:8")));
        QCoro::waitFor(service().showMessageNotification(QStringLiteral("Bob"), QStringLiteral("again"),
                                                         QStringLiteral("chat-1")));
        const auto &n = _server->notified;
        QCOMPARE(n.size(), 5);
        QCOMPARE(n[0].replaces, 0u);
        QCOMPARE(n[1].replaces, 0u);
        QVERIFY(n[0].returned != n[1].returned);
        QCOMPARE(n[2].replaces, 0u);
        QCOMPARE(n[2].summary, QStringLiteral("视频来电"));
        QCOMPARE(n[2].body, QStringLiteral("Carol 正在呼叫您"));
        QCOMPARE(n[3].replaces, n[2].returned);
        QCOMPARE(n[3].summary, QStringLiteral("语音来电"));
        QCOMPARE(n[4].replaces, 0u);
        QCOMPARE(n[2].hints.value(QStringLiteral("urgency")).toInt(), 2);
        QCOMPARE(n[0].hints.value(QStringLiteral("urgency")).toInt(), 1);
        QVERIFY(n[0].actions.contains(QStringLiteral("default")));
        QVERIFY(test::logContains(QStringLiteral("[DesktopNotification] Message notification shown: Team")));
        QVERIFY(test::logContains(QStringLiteral("[DesktopNotification] Call notification shown: Dan")));

        // Clicks hand back the payload kept here; an id this process never
        // showed is ignored.
        click(n[1].returned);
        click(4242);
        click(n[3].returned);
        QVERIFY(waitForTaps(2));
        QCOMPARE(_taps, (QList<QString>{QStringLiteral("chat-2"), QStringLiteral("call:8")}));

        QCoro::waitFor(service().cancelCallNotification());
        QCOMPARE(_server->closed, QList<quint32>{n[2].returned});
        QCoro::waitFor(service().cancelAll());
        QList<quint32> closed = _server->closed;
        std::sort(closed.begin() + 1, closed.end());
        QCOMPARE(closed, (QList<quint32>{n[2].returned, n[0].returned, n[1].returned, n[4].returned}));
        // A closed notification's click no longer counts.
        click(n[0].returned);
        click(n[4].returned);
        QCoro::waitFor(service().showMessageNotification(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")));
        click(_server->notified.last().returned);
        QVERIFY(waitForTaps(3));
        QCOMPARE(_taps.last(), QStringLiteral("z"));
        QCOMPARE(_taps.size(), 3);
    }

    void bodyMarkup_data() {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("shown");
        QTest::newRow("server takes markup") << true << "Ann: &lt;b&gt;x&lt;/b&gt; &amp; &lt;i&gt;";
        QTest::newRow("plain-text server") << false << "Ann: <b>x</b> & <i>";
    }
    // Another user's text never becomes markup on the desktop.
    void bodyMarkup() {
        QFETCH(bool, markup);
        if (markup) _server->capabilities << QStringLiteral("body-markup");
        QCoro::waitFor(service().initialize());
        QCoro::waitFor(service().showMessageNotification(QStringLiteral("<Team>"), QStringLiteral("Ann: <b>x</b> & <i>"),
                                                         QStringLiteral("chat-1")));
        QCOMPARE(_server->notified.size(), 1);
        QTEST(_server->notified[0].body, "shown");
        QCOMPARE(_server->notified[0].summary, QStringLiteral("<Team>"));
    }

    // Without a notification server nothing is shown and nothing fails.
    void noServer() {
        QDBusConnection(_serverConn).unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QCoro::waitFor(service().initialize());
        QVERIFY(!service().isInitialized());
        QVERIFY(test::logContains(QStringLiteral("[DesktopNotification] Failed to initialize: ")));
        QCoro::waitFor(service().showMessageNotification(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
        QCoro::waitFor(service().cancelAll());
        QVERIFY(_server->notified.isEmpty());
    }
};

LIRUNE_TEST_MAIN(DesktopNotificationsDbusTest)
#include "desktop_notifications_dbus_test.moc"
