/*
 * Checks where the session token and user id are kept: in the keychain, with a plain copy in the
 * preferences as the older place that is migrated and still read as a fallback. It also checks
 * what clearing a session removes and that the device identity stays the same. A fake platform
 * supplies a keychain that can refuse reads or writes. The preferences are shared by the process
 * and emptied before each test, and the asynchronous calls are waited for one by one.
 */
#include "core/services/device_service.h"
#include "core/services/storage/preferences.h"
#include "core/services/storage/token_storage.h"
#include "fake_platform.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;

class TokenStorageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FakePlatform> _platform;
    Preferences &prefs() { return Preferences::instance(); }
    // Belongs to the current fake platform, so the reference is good only between init() and
    // cleanup().
    test::FakeSecureStore &keychain() { return *_platform->secureStore; }

private Q_SLOTS:
    void init() {
        _platform = std::make_unique<test::FakePlatform>();
        prefs().clear();
    }
    void cleanup() { _platform.reset(); }

    void tokenRoundTripStaysInKeychain() {
        QCoro::waitFor(TokenStorage::saveToken(QStringLiteral("tok-1")));
        QCoro::waitFor(TokenStorage::saveUserId(QStringLiteral("uuid-1")));
        // Looks into the fake store itself, because getToken() can also answer from the
        // preferences and would not show where the token went.
        QCOMPARE(keychain().values.value(QStringLiteral("auth_token")), QStringLiteral("tok-1"));
        QCOMPARE(keychain().values.value(QStringLiteral("user_id")), QStringLiteral("uuid-1"));
        QVERIFY(!prefs().containsKey(QStringLiteral("auth_token")));
        QCOMPARE(QCoro::waitFor(TokenStorage::getToken()), std::optional<QString>(QStringLiteral("tok-1")));
    }

    // keychain content, plain (legacy) content -> after migration: keychain, plain left, token read
    void migration_data() {
        QTest::addColumn<QString>("inKeychain");
        QTest::addColumn<QString>("inPrefs"); // null = absent
        QTest::addColumn<QString>("keychainAfter");
        QTest::addColumn<bool>("plainLeft");
        QTest::newRow("plain only moves") << QString() << "old" << "old" << false;
        // When both places hold a token, the keychain's is left as it is and the plain one is
        // deleted, not copied over it.
        QTest::newRow("keychain wins") << "new" << "old" << "new" << false;
        // An empty plain entry counts as no token: it is neither moved nor deleted, so its key is
        // still there afterwards.
        QTest::newRow("empty plain not migrated") << QString() << "" << "" << true;
        QTest::newRow("nothing anywhere") << QString() << QString() << "" << false;
    }
    void migration() {
        QFETCH(QString, inKeychain);
        QFETCH(QString, inPrefs);
        QFETCH(QString, keychainAfter);
        QFETCH(bool, plainLeft);
        if (!inKeychain.isEmpty()) keychain().values.insert(QStringLiteral("auth_token"), inKeychain);
        // A null string means the key is not written at all, while an empty one is stored as an
        // empty entry. The two rows with no token differ only in this.
        if (!inPrefs.isNull()) prefs().setString(QStringLiteral("auth_token"), inPrefs);
        QCoro::waitFor(TokenStorage::migrateFromPreferences());
        QCOMPARE(keychain().values.value(QStringLiteral("auth_token")), keychainAfter);
        QCOMPARE(prefs().containsKey(QStringLiteral("auth_token")), plainLeft);
        const auto token = QCoro::waitFor(TokenStorage::getToken());
        // A missing token and an empty one compare as equal here; the rows do not tell them apart.
        QCOMPARE(token.value_or(QString()), keychainAfter);
    }

    // A refused keychain write keeps nothing anywhere: after a "restart" there
    // is no token, and the plain store never saw it.
    void refusedWriteStoresNothing() {
        keychain().refuseWrites = true;
        QCoro::waitFor(TokenStorage::saveToken(QStringLiteral("secret-token")));
        QVERIFY(keychain().values.isEmpty());
        QVERIFY(!prefs().containsKey(QStringLiteral("auth_token")));
        // Writes are allowed again before the read, so the missing token is due to the earlier
        // refusal alone.
        keychain().refuseWrites = false;
        QCOMPARE(QCoro::waitFor(TokenStorage::getToken()), std::nullopt);
        // The failed save may be logged, but the token's text must not appear in any captured
        // line.
        QVERIFY(!test::capturedLog().join(QLatin1Char('\n')).contains(QLatin1String("secret-token")));
    }

    void refusedMigrationKeepsPlainCopy() {
        prefs().setString(QStringLiteral("auth_token"), QStringLiteral("legacy"));
        keychain().refuseWrites = true;
        QCoro::waitFor(TokenStorage::migrateFromPreferences());
        // The plain copy may go only once the keychain has taken the token; deleting it after a
        // refused write would lose the session.
        QVERIFY(prefs().containsKey(QStringLiteral("auth_token")));
        // The read still finds the legacy copy.
        QCOMPARE(QCoro::waitFor(TokenStorage::getToken()), std::optional<QString>(QStringLiteral("legacy")));
    }

    void failedReadFallsBackToPlainCopy() {
        // The two stores hold different values, so the result shows which of them answered.
        keychain().values.insert(QStringLiteral("auth_token"), QStringLiteral("kc"));
        prefs().setString(QStringLiteral("auth_token"), QStringLiteral("plain"));
        keychain().refuseReads = true;
        // Empties the log first, so the message found below must come from this read.
        test::clearLog();
        QCOMPARE(QCoro::waitFor(TokenStorage::getToken()), std::optional<QString>(QStringLiteral("plain")));
        QVERIFY(test::logContains(QStringLiteral("[TokenStorage] secure read failed, fallback to prefs: ")));
    }

    void clearRemovesSessionKeysButNotDeviceId() {
        keychain().values.insert(QStringLiteral("auth_token"), QStringLiteral("t"));
        keychain().values.insert(QStringLiteral("user_id"), QStringLiteral("u"));
        // Six keys are stored. The first four belong to the session and must go; the device id and
        // the theme stay, which gives the count of 2 below.
        for (const char *k : {"auth_token", "user_id", "moment_notification_last_read", "recent_emojis", "app_device_id",
                              "theme_mode"}) {
            prefs().setString(QString::fromLatin1(k), QStringLiteral("x"));
        }
        QCoro::waitFor(TokenStorage::clear());
        QVERIFY(keychain().values.isEmpty());
        QCOMPARE(prefs().keys().size(), 2);
        QVERIFY(prefs().containsKey(QStringLiteral("app_device_id")));
        QVERIFY(prefs().containsKey(QStringLiteral("theme_mode")));
    }

    // The device id and name are made or read once and then handed out
    // unchanged on every call for the life of the process; a restart reads
    // the same id back.
    void deviceIdentityIsStable_data() {
        QTest::addColumn<QString>("stored"); // "-": nothing stored
        QTest::newRow("nothing stored") << "-";
        QTest::newRow("empty text stored") << "";
        QTest::newRow("an id stored") << "6f1c0c9e-2b55-4c7e-9a53-0d1f5e1a7b11";
    }
    void deviceIdentityIsStable() {
        QFETCH(QString, stored);
        // The id and name are remembered for the whole process, so without this a later row would
        // get the id of the row before it and never look at its own stored value.
        DeviceService::resetMemosForTests();
        if (stored != QLatin1String("-")) prefs().setString(QStringLiteral("app_device_id"), stored);
        const QString first = QCoro::waitFor(DeviceService::getDeviceId());
        // A UUID written with hyphens and without braces: 32 hex digits and 4 hyphens.
        QCOMPARE(first.size(), 36);
        // Only a real stored id must come back unchanged. With nothing or an empty text stored, a
        // new id is made, and the next check shows that it was saved.
        if (!stored.isEmpty() && stored != QLatin1String("-")) QCOMPARE(first, stored);
        QCOMPARE(prefs().getString(QStringLiteral("app_device_id")), std::optional<QString>(first));
        const QString name = QCoro::waitFor(DeviceService::getDeviceName());
        QVERIFY(!name.isEmpty());
        for (int call = 2; call <= 4; ++call) {
            QCOMPARE(QCoro::waitFor(DeviceService::getDeviceId()), first);
            QCOMPARE(QCoro::waitFor(DeviceService::getDeviceName()), name);
        }
        DeviceService::resetMemosForTests(); // a restart reads it back
        // With the memory cleared, the first call has to find the id in the preferences; the
        // second checks that the reloaded id stays the same.
        QCOMPARE(QCoro::waitFor(DeviceService::getDeviceId()), first);
        QCOMPARE(QCoro::waitFor(DeviceService::getDeviceId()), first);
    }
};

LIRUNE_TEST_MAIN(TokenStorageTest)
#include "token_storage_test.moc"
