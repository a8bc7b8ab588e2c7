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
        QTest::newRow("keychain wins") << "new" << "old" << "new" << false;
        QTest::newRow("empty plain not migrated") << QString() << "" << "" << true;
        QTest::newRow("nothing anywhere") << QString() << QString() << "" << false;
    }
    void migration() {
        QFETCH(QString, inKeychain);
        QFETCH(QString, inPrefs);
        QFETCH(QString, keychainAfter);
        QFETCH(bool, plainLeft);
        if (!inKeychain.isEmpty()) keychain().values.insert(QStringLiteral("auth_token"), inKeychain);
        if (!inPrefs.isNull()) prefs().setString(QStringLiteral("auth_token"), inPrefs);
        QCoro::waitFor(TokenStorage::migrateFromPreferences());
        QCOMPARE(keychain().values.value(QStringLiteral("auth_token")), keychainAfter);
        QCOMPARE(prefs().containsKey(QStringLiteral("auth_token")), plainLeft);
        const auto token = QCoro::waitFor(TokenStorage::getToken());
        QCOMPARE(token.value_or(QString()), keychainAfter);
    }

    // A refused keychain write keeps nothing anywhere: after a "restart" there
    // is no token, and the plain store never saw it.
    void refusedWriteStoresNothing() {
        keychain().refuseWrites = true;
        QCoro::waitFor(TokenStorage::saveToken(QStringLiteral("secret-token")));
        QVERIFY(keychain().values.isEmpty());
        QVERIFY(!prefs().containsKey(QStringLiteral("auth_token")));
        keychain().refuseWrites = false;
        QCOMPARE(QCoro::waitFor(TokenStorage::getToken()), std::nullopt);
        QVERIFY(!test::capturedLog().join(QLatin1Char('\n')).contains(QLatin1String("secret-token")));
    }

    void refusedMigrationKeepsPlainCopy() {
        prefs().setString(QStringLiteral("auth_token"), QStringLiteral("legacy"));
        keychain().refuseWrites = true;
        QCoro::waitFor(TokenStorage::migrateFromPreferences());
        QVERIFY(prefs().containsKey(QStringLiteral("auth_token")));
        // The read still finds the legacy copy.
        QCOMPARE(QCoro::waitFor(TokenStorage::getToken()), std::optional<QString>(QStringLiteral("legacy")));
    }

    void failedReadFallsBackToPlainCopy() {
        keychain().values.insert(QStringLiteral("auth_token"), QStringLiteral("kc"));
        prefs().setString(QStringLiteral("auth_token"), QStringLiteral("plain"));
        keychain().refuseReads = true;
        test::clearLog();
        QCOMPARE(QCoro::waitFor(TokenStorage::getToken()), std::optional<QString>(QStringLiteral("plain")));
        QVERIFY(test::logContains(QStringLiteral("[TokenStorage] secure read failed, fallback to prefs: ")));
    }

    void clearRemovesSessionKeysButNotDeviceId() {
        keychain().values.insert(QStringLiteral("auth_token"), QStringLiteral("t"));
        keychain().values.insert(QStringLiteral("user_id"), QStringLiteral("u"));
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

    void deviceIdIsStableAndReplacesEmpty() {
        DeviceService::resetMemosForTests();
        prefs().setString(QStringLiteral("app_device_id"), QString());
        const QString first = QCoro::waitFor(DeviceService::getDeviceId());
        QCOMPARE(first.size(), 36);
        QCOMPARE(prefs().getString(QStringLiteral("app_device_id")), std::optional<QString>(first));
        DeviceService::resetMemosForTests(); // a restart reads it back
        QCOMPARE(QCoro::waitFor(DeviceService::getDeviceId()), first);
        QVERIFY(!QCoro::waitFor(DeviceService::getDeviceName()).isEmpty());
    }
};

LIRUNE_TEST_MAIN(TokenStorageTest)
#include "token_storage_test.moc"
