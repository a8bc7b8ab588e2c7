// Biometric authentication over fprintd, against a fake fprintd service on a
// private bus (its own dbus-daemon): the reader's presence, and verification
// that matches, does not match, is cancelled, or cannot start.
#include "fprintd_auth.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTimer>

using namespace lirune;
using platform::BiometricOutcome;

namespace {

// The manager hands out this path and start() exports the device under it, so both sides must use
// the same constant.
const QString kFakeDevicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");

// The device side of the fake: scripted enrolled fingers and verify result.
class FakeFprintDevice : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Device")
public:
    // Clearing this list makes ListEnrolledFingers answer with a D-Bus error rather than an empty
    // list.
    QStringList fingers{QStringLiteral("right-index-finger")};
    QString result = QStringLiteral("verify-match"); // empty: never finishes
    // True from Claim until Release, so a test can tell whether the device was given back.
    bool claimed = false;
    // Calls in order of arrival. VerifyStart is logged with its finger argument, so one list
    // comparison covers names, order and finger.
    QStringList calls;

public Q_SLOTS:
    QStringList ListEnrolledFingers(const QString &) {
        calls << QStringLiteral("ListEnrolledFingers");
        // sendErrorReply marks the call as already answered, so the value returned below is not
        // sent as a second reply.
        if (fingers.isEmpty())
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints"), QStringLiteral("none"));
        return fingers;
    }
    void Claim(const QString &) {
        calls << QStringLiteral("Claim");
        claimed = true;
    }
    void VerifyStart(const QString &finger) {
        calls << QStringLiteral("VerifyStart:") + finger;
        if (result.isEmpty()) return;
        // Copied so that the pending timer reports the result scripted at the time of the call,
        // even if the field changes before it fires.
        const QString r = result;
        // The zero timer emits from the event loop, after this slot has returned and its reply has
        // gone out. The client first gets a status with done false and has to keep waiting; for
        // "verify-no-match" it sees (verify-retry-scan, false), then (verify-no-match, true).
        QTimer::singleShot(0, this, [this, r] {
            Q_EMIT VerifyStatus(QStringLiteral("verify-retry-scan"), false);
            Q_EMIT VerifyStatus(r, true);
        });
    }
    void VerifyStop() { calls << QStringLiteral("VerifyStop"); }
    void Release() {
        calls << QStringLiteral("Release");
        claimed = false;
    }

Q_SIGNALS:
    void VerifyStatus(const QString &result, bool done);
};

// Entry point of the fake: it answers with the path of the device object, or with an error when
// hasDevice is false.
class FakeFprintManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Manager")
public:
    bool hasDevice = true;

public Q_SLOTS:
    QDBusObjectPath GetDefaultDevice() {
        if (!hasDevice)
            sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoSuchDevice"), QStringLiteral("no device"));
        return QDBusObjectPath(kFakeDevicePath);
    }
};

// A private dbus-daemon with the fake service registered on it.
struct FakeFprintBus {
    QProcess daemon;
    QString address;
    FakeFprintManager manager;
    FakeFprintDevice device;
    // Qt keeps connections in a process-wide table under their names. Two of these buses must not
    // live at once, or the second would be given the first one's connection.
    QString connectionName = QStringLiteral("fake-fprintd");

    // Returns false at the first step that fails. With registerService false the daemon runs but
    // nobody owns the fprintd name, which gives a reachable bus without the service.
    bool start(bool registerService = true) {
        // --nofork keeps the daemon as the child that QProcess controls, so the destructor can
        // stop it. The address goes to standard output, where it is read below.
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000)) return false;
        // Data may arrive in pieces, so this waits for a whole line, at most 100 times 100 ms. If
        // nothing was printed, the address is empty and start() fails.
        for (int i = 0; i < 100 && !daemon.canReadLine(); ++i) daemon.waitForReadyRead(100);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        if (address.isEmpty()) return false;
        if (!registerService) return true;
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        // The service name is claimed last, so both objects already answer when the name appears.
        // The device also exports its signals, since VerifyStatus has to travel over the bus.
        return bus.isConnected() && bus.registerObject(QStringLiteral("/net/reactivated/Fprint/Manager"), &manager,
                                                       QDBusConnection::ExportAllSlots) &&
               bus.registerObject(kFakeDevicePath, &device,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               bus.registerService(QStringLiteral("net.reactivated.Fprint"));
    }
    // The connection is closed before its daemon stops, and the wait lets the process end before
    // QProcess is destroyed.
    ~FakeFprintBus() {
        QDBusConnection::disconnectFromBus(connectionName);
        daemon.terminate();
        daemon.waitForFinished(3000);
    }
};

// Lets a test go on while an authentication is pending. Both pointers must stay valid until the
// coroutine ends; *out stays empty until then.
QCoro::Task<void> runFprintdAuth(platform::FprintdAuth *auth, std::optional<BiometricOutcome> *out) {
    *out = co_await auth->authenticateBiometric(QString());
}

// Waits in a nested event loop. The fake's slots run on this same thread, so a wait without an
// event loop would leave the client's calls unanswered.
template <typename T>
T waitTask(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

} // namespace

class FprintdAuthTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    // A reader is present only when fprintd names a default device.
    void hardwarePresence_data() {
        QTest::addColumn<int>("setup"); // 0 device, 1 no device, 2 no service on the bus, 3 unreachable bus
        QTest::addColumn<bool>("present");
        QTest::newRow("device") << 0 << true;
        QTest::newRow("no device") << 1 << false;
        QTest::newRow("no fprintd") << 2 << false;
        QTest::newRow("no bus") << 3 << false;
    }
    void hardwarePresence() {
        QFETCH(int, setup);
        QFETCH(bool, present);
        FakeFprintBus bus;
        // Setup 1 registers the service but lets the manager answer with an error. Setup 3 leaves
        // the fake intact and points only the client at a socket path that does not exist.
        QVERIFY(bus.start(setup != 2));
        bus.manager.hasDevice = setup != 1;
        platform::FprintdAuth auth(setup == 3 ? QStringLiteral("unix:path=/nonexistent/lirune-bus") : bus.address);
        QCOMPARE(waitTask(auth.isBiometricHardwarePresent()), present);
    }

    // One verification: match, no match, no enrolled finger; the device is
    // always stopped and released after it was claimed.
    void verify_data() {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<int>("outcome");
        QTest::newRow("match") << "verify-match" << true << int(BiometricOutcome::verified);
        QTest::newRow("no match") << "verify-no-match" << true << int(BiometricOutcome::notVerified);
        QTest::newRow("device failure") << "verify-unknown-error" << true << int(BiometricOutcome::error);
        QTest::newRow("nothing enrolled") << "verify-match" << false << int(BiometricOutcome::error);
    }
    void verify() {
        QFETCH(QString, result);
        QFETCH(bool, enrolled);
        QFETCH(int, outcome);
        FakeFprintBus bus;
        QVERIFY(bus.start());
        bus.device.result = result;
        if (!enrolled) bus.device.fingers.clear();
        platform::FprintdAuth auth(bus.address);
        QCOMPARE(int(waitTask(auth.authenticateBiometric(QStringLiteral("验证身份以启用生物识别解锁")))), outcome);
        QVERIFY(!bus.device.claimed);
        if (enrolled) {
            // The whole list is compared, so an extra, missing or reordered call fails the test.
            QCOMPARE(bus.device.calls, (QStringList{QStringLiteral("ListEnrolledFingers"), QStringLiteral("Claim"),
                                                    QStringLiteral("VerifyStart:any"), QStringLiteral("VerifyStop"),
                                                    QStringLiteral("Release")}));
        } else {
            // The enrolment error has to end the attempt before the device is taken.
            QVERIFY(!bus.device.calls.contains(QStringLiteral("Claim")));
        }
    }

    // Cancelling a verification that waits for a finger: not verified, and
    // the device is stopped and released.
    void cancel() {
        FakeFprintBus bus;
        QVERIFY(bus.start());
        // With an empty result VerifyStart schedules no status, so only the cancellation can end
        // the attempt.
        bus.device.result.clear();
        platform::FprintdAuth auth(bus.address);
        std::optional<BiometricOutcome> got;
        auto task = runFprintdAuth(&auth, &got);
        // Cancelling before VerifyStart has arrived would test a different moment than the wait
        // for a finger.
        QTRY_VERIFY(bus.device.calls.contains(QStringLiteral("VerifyStart:any")));
        QVERIFY(!got);
        auth.cancelAuthentication();
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, BiometricOutcome::notVerified);
        // Polled, because Release may reach the fake after the outcome has reached the caller.
        QTRY_VERIFY(!bus.device.claimed);
        QVERIFY(bus.device.calls.contains(QStringLiteral("VerifyStop")));
    }
};

LIRUNE_TEST_MAIN(FprintdAuthTest)
#include "fprintd_auth_test.moc"
