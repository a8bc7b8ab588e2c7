/*
 * Writes, reads and removes secrets through KeychainStore and checks the answers, including that
 * of a key that is not there. The store's calls are coroutine tasks, and the tests wait for them
 * with QCoro::waitFor, which keeps the event loop running. Two tests need a session bus with the
 * Secret Service and the third needs an environment without a bus address, so which of them run
 * depends on where the program is started.
 */
#include "keychain_store.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

using namespace lirune;

// One round trip through the real Secret Service (scripts/test.sh starts a
// session bus with an unlocked keyring).
class KeychainSmokeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip() {
        auto bus = QDBusConnection::sessionBus();
        // The connection is tested first, because interface() returns null when there is no bus.
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
            QSKIP("no Secret Service on the session bus (run through scripts/test.sh)");
        }
        linux_platform::KeychainStore store(QStringLiteral("LiruneTest"));
        // The process id keeps runs at the same time from touching each other's entry.
        const QString key = QStringLiteral("smoke_%1").arg(QCoreApplication::applicationPid());
        const auto written = QCoro::waitFor(store.write(key, QStringLiteral("value-1")));
        QVERIFY2(written.ok, qPrintable(written.error));
        const auto read = QCoro::waitFor(store.read(key));
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.value, std::optional<QString>(QStringLiteral("value-1")));
        QVERIFY(QCoro::waitFor(store.remove(key)).ok);
        const auto gone = QCoro::waitFor(store.read(key));
        // A missing key is not an error: ok stays true and value is empty, so both have to be
        // looked at.
        QVERIFY(gone.ok);
        QVERIFY(!gone.value);
    }

    // Jobs of two stores started together all finish on the GUI thread, each
    // with its own answer (they share one keychain thread and its queue).
    void requestsOfTwoStoresStartedTogether() {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
            QSKIP("no Secret Service on the session bus (run through scripts/test.sh)");
        }
        linux_platform::KeychainStore first(QStringLiteral("LiruneTest"));
        linux_platform::KeychainStore second(QStringLiteral("LiruneTest2"));
        // Both stores use the same key with different values. If the store's name did not keep
        // them apart, one of the reads would return the other's text.
        const QString key = QStringLiteral("together_%1").arg(QCoreApplication::applicationPid());
        auto writeFirst = first.write(key, QStringLiteral("one"));
        auto writeSecond = second.write(key, QStringLiteral("two"));
        QVERIFY(QCoro::waitFor(std::move(writeFirst)).ok);
        QVERIFY(QCoro::waitFor(std::move(writeSecond)).ok);
        auto readFirst = first.read(key);
        auto readSecond = second.read(key);
        // A key without an entry, read beside two that have one, would expose an answer handed to
        // the wrong job.
        auto readMissing = first.read(key + QStringLiteral("_missing"));
        QCOMPARE(QCoro::waitFor(std::move(readFirst)).value, std::optional<QString>(QStringLiteral("one")));
        QCOMPARE(QCoro::waitFor(std::move(readSecond)).value, std::optional<QString>(QStringLiteral("two")));
        const auto missing = QCoro::waitFor(std::move(readMissing));
        QVERIFY(missing.ok);
        QVERIFY(!missing.value);
        QVERIFY(QCoro::waitFor(first.remove(key)).ok);
        QVERIFY(QCoro::waitFor(second.remove(key)).ok);
    }

    // Without a bus the write fails cleanly and nothing is kept anywhere.
    void noBusFailsCleanly() {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QSKIP("a session bus is present");
        linux_platform::KeychainStore store(QStringLiteral("LiruneTest"));
        QVERIFY(!QCoro::waitFor(store.write(QStringLiteral("k"), QStringLiteral("v"))).ok);
    }
};

LIRUNE_TEST_MAIN(KeychainSmokeTest)
#include "keychain_smoke_test.moc"
