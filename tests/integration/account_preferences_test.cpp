// Two accounts signing in one after the other on one device: each reads its
// own settings, never the other's, and finds its own again when it comes
// back, whether the first one signed out or its session simply ended.
#include "backend_fixture.h"
#include "core/di/app_container.h"
#include "core/services/api/auth_service.h"
#include "core/services/notification_sound_service.h"
#include "core/services/storage/preferences.h"
#include "core/theme/chat_background.h"
#include "features/settings/pages/data_storage_page.h"
#include "features/settings/providers/device_count_provider.h"
#include "features/settings/providers/message_settings_notifier.h"
#include "features/settings/services/privacy_settings_service.h"
#include "integration/chat_list_rig.h"
#include "shared/providers/bubble_color_notifier.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;
using testserver::TestUser;

namespace {

// How the first account leaves before the second signs in.
enum class Leaving { logout, expiry };

// What a settings screen of the account shows.
enum class Setting { background, bubbles, messages, notifications, privacy, storage };

// Goes through the notifiers and services that the settings screens use, not through Preferences,
// so their state in memory changes too. Each value has to differ from that setting's default,
// because settingsInMemory first checks that the change is visible; a new case needs a matching
// one in describeSetting that reads the same field.
void changeSetting(AppContainer &c, Setting s) {
    switch (s) {
    case Setting::background: c.read(theme::chatBackgroundProvider)->setSolidColor(0xFF112233); break;
    case Setting::bubbles: c.read(bubbleColorProvider)->setOutgoingColor(0xFF93C5FD); break;
    case Setting::messages: c.read(messageSettingsProvider)->setFontSize(22); break;
    case Setting::notifications: {
        auto service = c.read(notificationSoundServiceProvider);
        // Starts from a copy of the current state, so the save changes one switch and passes the
        // other fields on as they were.
        NotificationSoundSettings next = service->state();
        next.groupNotification = false;
        QCoro::waitFor(service->saveSettings(next));
        break;
    }
    case Setting::privacy: QCoro::waitFor(c.read(privacySettingsProvider)->updateAppLock(true)); break;
    case Setting::storage: c.read(dataStorageProvider)->updateWifiDownloadMode(QStringLiteral("no_download")); break;
    }
}

// Turns the field that changeSetting writes into text, so one QCOMPARE serves all six kinds of
// setting. The colour 0xFF112233, for example, reads back as "ff112233". The provider is read from
// the container again on each call, so the answer comes from whatever object it holds for the
// account signed in at that moment.
QString describeSetting(AppContainer &c, Setting s) {
    switch (s) {
    case Setting::background: {
        // The colour may be absent, as when no solid colour is set; "none" keeps that apart from
        // any hexadecimal number.
        const auto color = c.read(theme::chatBackgroundProvider)->state().color;
        return color ? QString::number(*color, 16) : QStringLiteral("none");
    }
    case Setting::bubbles: return QString::number(c.read(bubbleColorProvider)->state().outgoing, 16);
    case Setting::messages: return QString::number(c.read(messageSettingsProvider)->state().fontSize);
    case Setting::notifications:
        return c.read(notificationSoundServiceProvider)->state().groupNotification ? QStringLiteral("on") : QStringLiteral("off");
    case Setting::privacy:
        return c.read(privacySettingsProvider)->state().appLockEnabled ? QStringLiteral("locked") : QStringLiteral("open");
    case Setting::storage: return c.read(dataStorageProvider)->state().wifiDownloadMode;
    }
    // Reached just for a value outside the enum, since each case above returns.
    return {};
}

// The type held by the QVariant picks the setter, so the rows must spell their types exactly:
// qint64(2) goes to setInt and 22.0 to setDouble, while a plain int 2 would match no case and be
// stored as the string "2".
void storeValue(const QString &key, const QVariant &v) {
    Preferences &p = Preferences::instance();
    switch (v.typeId()) {
    case QMetaType::Bool: p.setBool(key, v.toBool()); break;
    case QMetaType::LongLong: p.setInt(key, v.toLongLong()); break;
    case QMetaType::Double: p.setDouble(key, v.toDouble()); break;
    case QMetaType::QStringList: p.setStringList(key, v.toStringList()); break;
    default: p.setString(key, v.toString()); break;
    }
}

// The stored value read as the kind of `like`; invalid when absent.
QVariant readValue(const QString &key, const QVariant &like) {
    const Preferences &p = Preferences::instance();
    // Tests whether there is a value, not what the value is: a stored false comes back as a valid
    // QVariant holding false, and a missing key as an invalid one. Many rows store false, so the
    // two must not look alike.
    const auto wrap = [](const auto &o) { return o ? QVariant::fromValue(*o) : QVariant(); };
    switch (like.typeId()) {
    case QMetaType::Bool: return wrap(p.getBool(key));
    case QMetaType::LongLong: return wrap(p.getInt(key));
    case QMetaType::Double: return wrap(p.getDouble(key));
    case QMetaType::QStringList: return wrap(p.getStringList(key));
    default: return wrap(p.getString(key));
    }
}

// Gives waitFor a Task to run. The pointer is taken by value, so the coroutine's frame keeps the
// count alive until its future has finished.
QCoro::Task<int> countOf(std::shared_ptr<DeviceCountValue> count) { co_return co_await count->future(); }

} // namespace

// QtTest calls init and cleanup around each data row, so a row gets its own server, accounts and
// container. Preferences is the exception, being one instance for the whole process; init has to
// empty it.
class AccountPreferencesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::BackendFixture> _be;
    TestUser _alice;
    TestUser _bob;
    std::unique_ptr<AppContainer> _c;
    std::shared_ptr<AuthService> _auth;

    // Both accounts use the same device id, which makes this a change of account on one device.
    // The uuid is compared as well as the status, so a session left over from the other account
    // does not pass for a successful sign-in; the user is looked at after the status has shown
    // there is one.
    bool signIn(const TestUser &who) {
        const auto r = QCoro::waitFor(_auth->login(who.username, QStringLiteral("secret123"), QStringLiteral("this-device"),
                                                   QStringLiteral("box")));
        return r.isSuccess() && _auth->state().status == AuthStatus::authenticated &&
               _auth->state().user->uuid == who.uuid;
    }
    // Needs a signed-in account, since the expiry branch dereferences the token.
    bool leave(Leaving how) {
        if (how == Leaving::logout) {
            QCoro::waitFor(_auth->logout());
        } else {
            // The session ends on the server; the client is told on its next request.
            _be->server.revokeToken(*_auth->state().token, false);
            QCoro::waitFor(_auth->getCurrentUser());
        }
        // Polls the status instead of reading it once, so a change that lands shortly after the
        // awaited call still counts.
        return test::ChatListRig::waitUntil([&] { return _auth->state().status == AuthStatus::unauthenticated; });
    }
    // Carries the enum as an int, which the tests turn back with Leaving(leaving). Rows are
    // streamed in column order, so this must be called where the rows give that value: last.
    static void addLeavingColumn() { QTest::addColumn<int>("leaving"); }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    void init() {
        _be = std::make_unique<test::BackendFixture>();
        QVERIFY(_be->start());
        _alice = _be->server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"));
        _bob = _be->server.createUser(QStringLiteral("bob"), QStringLiteral("secret123"));
        // Emptied before the container exists, so nothing created in it can pick up values that an
        // earlier row stored.
        Preferences::instance().clear();
        _c = std::make_unique<AppContainer>();
        _auth = _c->read(authServiceProvider);
        // The restore of a stored session must be over before a test signs in, or its outcome
        // could change the auth state in the middle of the login.
        QCoro::waitFor(_auth->waitForRestore());
    }
    // Undoes init in reverse: the service handle goes before its container, and the server last,
    // so it is still there while the container is torn down.
    void cleanup() {
        _auth.reset();
        _c.reset();
        _be.reset();
    }

    // Every value that belongs to an account, stored while alice is signed
    // in: bob reads nothing of it, alice reads it again when she is back.
    // The emoji history and the moments mark leave with the credentials when
    // a session ends; the security settings and verifiers are never lost.
    void everyAccountKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("keptAfterSession");
        addLeavingColumn();
        // A row that leaves the last field out expects its value to survive the session; the emoji
        // history and the moments mark set it to false.
        struct Row {
            const char *key;
            QVariant value;
            bool keptAfterSession = true;
        };
        const QString text = QStringLiteral("无");
        const QStringList list{QStringLiteral("41"), QStringLiteral("42")};
        const std::vector<Row> rows{
            {"privacy_last_seen", text},
            {"privacy_phone", text},
            {"privacy_groups", text},
            {"privacy_two_step", true},
            {"privacy_biometric", true},
            {"privacy_app_lock", true},
            {"privacy_auto_lock", QStringLiteral("5 分钟")},
            {"privacy_auto_delete", QStringLiteral("1 个月")},
            {"app_lock_passcode_hash", QStringLiteral("salt$verifier")},
            {"two_step_password_hash", QStringLiteral("salt$verifier")},
            {"two_step_password_hint", QStringLiteral("hint")},
            {"chat_bg_type", QStringLiteral("solid")},
            {"chat_bg_color", qint64(0xFF112233)},
            {"chat_bg_image", QStringLiteral("https://example.org/bg.png")},
            {"chat_bg_gradient_index", qint64(2)},
            {"bubble_outgoing_color", qint64(0xFF93C5FD)},
            {"bubble_incoming_color", qint64(0xFFEFF6FF)},
            {"bubble_preset_index", qint64(12)},
            {"msg_show_preview", false},
            {"msg_show_link_preview", false},
            {"msg_auto_download_images", false},
            {"msg_auto_download_videos", true},
            {"msg_auto_play_gif", false},
            {"msg_font_size", 22.0},
            {"notification_message", false},
            {"notification_group", false},
            {"notification_channel", false},
            {"notification_moment", false},
            {"notification_preview", false},
            {"notification_sound", false},
            {"notification_vibrate", false},
            {"notification_moment_sound", false},
            {"notification_inapp_sound", false},
            {"notification_inapp_vibrate", false},
            {"notification_sound_type", qint64(2)},
            {"storage_auto_photo", false},
            {"storage_auto_video", true},
            {"storage_auto_file", true},
            {"storage_save_gallery", true},
            {"storage_wifi_mode", QStringLiteral("no_download")},
            {"storage_mobile_mode", QStringLiteral("no_download")},
            {"storage_roaming_mode", QStringLiteral("download_all_media")},
            {"storage_network_sent", qint64(5000)},
            {"storage_network_received", qint64(7000)},
            {"storage_network_reset_date", QStringLiteral("2026-12-01T08:00:00")},
            {"emoji_suggestions", false},
            {"recent_emojis", QStringList{QStringLiteral("😀")}, false},
            {"moment_notification_last_read", qint64(1765000000000), false},
            {"wallet_dismissed_order_ids", list},
            {"rp_status_7_abc", QStringLiteral(R"({"id":"abc","is_claimed":true})")},
            {"tf_status_7_abc", QStringLiteral(R"({"id":"abc","status":1})")},
            {"deleted_messages_chat-1", list},
        };
        // Crosses each key with both ways of leaving, giving names such as "msg_font_size, signed
        // out" and "msg_font_size, session ended".
        for (const Row &r : rows) {
            for (Leaving how : {Leaving::logout, Leaving::expiry}) {
                const char *way = how == Leaving::logout ? "signed out" : "session ended";
                QTest::addRow("%s, %s", r.key, way) << QString::fromLatin1(r.key) << r.value << r.keptAfterSession << int(how);
            }
        }
    }
    void everyAccountKey() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, keptAfterSession);
        QFETCH(int, leaving);
        QVERIFY(signIn(_alice));
        storeValue(key, value);
        // Proves that the value was really stored; without this, bob's empty read below would also
        // pass if the write had done nothing.
        QCOMPARE(readValue(key, value), value);
        QVERIFY(leave(Leaving(leaving)));
        QVERIFY(signIn(_bob));
        QCOMPARE(readValue(key, value), QVariant()); // bob's default
        // Listing the keys must not reveal alice's entry either, which a lookup by name alone
        // would not show.
        QVERIFY(!Preferences::instance().keys().contains(key));
        // Bob's way out is the same in all rows; what varies is how alice left.
        QVERIFY(leave(Leaving::logout));
        QVERIFY(signIn(_alice));
        // For msg_font_size this expects 22.0 again, for recent_emojis an invalid QVariant,
        // because that row has keptAfterSession false.
        QCOMPARE(readValue(key, value), keptAfterSession ? value : QVariant());
    }

    // What the settings screens read from memory follows the account too:
    // bob's first read shows his own (default) values, alice's her own again.
    void settingsInMemory_data() {
        QTest::addColumn<int>("setting");
        addLeavingColumn();
        const std::pair<const char *, Setting> settings[] = {
            {"chat background", Setting::background}, {"bubble colours", Setting::bubbles},
            {"message settings", Setting::messages},  {"notification settings", Setting::notifications},
            {"app lock", Setting::privacy},           {"storage settings", Setting::storage},
        };
        for (const auto &[name, s] : settings) {
            QTest::addRow("%s, signed out", name) << int(s) << int(Leaving::logout);
            QTest::addRow("%s, session ended", name) << int(s) << int(Leaving::expiry);
        }
    }
    void settingsInMemory() {
        QFETCH(int, setting);
        QFETCH(int, leaving);
        const Setting s = Setting(setting);
        QVERIFY(signIn(_alice));
        // Alice has changed nothing yet and init emptied the preferences, so this is the default,
        // and it serves below as the value expected for bob.
        const QString fresh = describeSetting(*_c, s);
        changeSetting(*_c, s);
        const QString alices = describeSetting(*_c, s);
        // Guards the comparison for bob: if the change had no effect, both texts would be equal
        // and a leak from alice to him would go unnoticed.
        QVERIFY(alices != fresh);
        QVERIFY(leave(Leaving(leaving)));
        QVERIFY(signIn(_bob));
        QCOMPARE(describeSetting(*_c, s), fresh);
        QVERIFY(leave(Leaving::logout));
        QVERIFY(signIn(_alice));
        // For the message settings, the font size has to go from the default to 22, back to the
        // default for bob, and to 22 again here.
        QCOMPARE(describeSetting(*_c, s), alices);
    }

    // The count of the account's other devices is the signed-in account's:
    // the next account waits for its own count, never shows the last one's.
    void deviceCountOfTheAccount_data() {
        addLeavingColumn();
        QTest::newRow("signed out") << int(Leaving::logout);
        QTest::newRow("session ended") << int(Leaving::expiry);
    }
    void deviceCountOfTheAccount() {
        QFETCH(int, leaving);
        // Gives the two accounts different answers, 0 for alice and 1 for bob, so a count carried
        // over from her can be told from his own.
        _be->server.addDevice(_bob.id, QStringLiteral("bobs-phone"), QStringLiteral("ios"), QStringLiteral("Phone"));
        QVERIFY(signIn(_alice));
        // This handle stays alive through the change of account, so bob's count is read while hers
        // still exists.
        auto alices = _c->read(deviceCountProvider);
        QCOMPARE(QCoro::waitFor(countOf(alices)), 0);
        QVERIFY(leave(Leaving(leaving)));
        QVERIFY(signIn(_bob));
        auto bobs = _c->read(deviceCountProvider);
        // Checked before anything waits on bob's count: it must still be loading and hold no
        // value, not even alice's 0.
        QVERIFY(bobs->isLoading());
        QVERIFY(!bobs->value());
        // One, not two: the device bob signed in from is left out and his phone is counted.
        QCOMPARE(QCoro::waitFor(countOf(bobs)), 1);
        QCOMPARE(bobs->value(), std::optional<int>(1));
    }
};

LIRUNE_TEST_MAIN(AccountPreferencesTest)
#include "account_preferences_test.moc"
