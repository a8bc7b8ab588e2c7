// The privacy settings service, the privacy page and the signed-in devices
// page in the desktop home's settings panel, against the test backend: alice
// signed in, the home on screen (offscreen), time on the fake clock.
#include "core/i18n/language_notifier.h"
#include "core/services/api/api_client.h"
#include "core/services/storage/preferences.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "core/ui/pull_to_refresh.h"
#include "features/home/pages/home_desktop_page.h"
#include "features/settings/pages/devices_page.h"
#include "features/settings/pages/privacy_settings_page.h"
#include "features/settings/providers/app_version_provider.h"
#include "features/settings/providers/device_count_provider.h"
#include "features/settings/services/privacy_settings_service.h"
#include "features/settings/widgets/selection_sheet.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "server/json.h"
#include "shared/desktop/desktop_selection.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "ui/privacy_rig.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QWheelEvent>
#include <QLabel>
#include <algorithm>

using namespace lirune;
using test::ChatListRig;
using test::PrivacyRig;
using test::privacyOkBody;

namespace {

// The operations of the service by name, for tables.
QCoro::Task<void> runPrivacyUpdate(PrivacySettingsService &s, const QString &op, const QString &text, bool flag) {
    // Not a coroutine itself: it picks an operation and hands back that operation's task. The text
    // operations ignore flag and the switches ignore text. A name that matches none of the tests
    // falls through to updateTwoStep, so "twoStep" needs no test of its own, and a mistyped name
    // in a table row would run the two-step switch instead of failing.
    if (op == QLatin1String("lastSeen")) return s.updateLastSeenVisibility(text);
    if (op == QLatin1String("phone")) return s.updatePhoneVisibility(text);
    if (op == QLatin1String("groups")) return s.updateGroupInvitePermission(text);
    if (op == QLatin1String("autoDelete")) return s.updateAutoDeleteAccount(text);
    if (op == QLatin1String("autoLock")) return s.updateAutoLockTime(text);
    if (op == QLatin1String("appLock")) return s.updateAppLock(flag);
    if (op == QLatin1String("biometric")) return s.updateBiometric(flag);
    return s.updateTwoStep(flag);
}

} // namespace

// Each test builds its own PrivacyRig. What a page must find when it opens (scripted replies,
// devices, blocks, stored preferences, language) goes into the callback given to start(), before
// openPanel(). After that a test taps a row, works the sheet or the confirmation, and waits on a
// visible or counted result before comparing. The checks return from the test function when they
// fail, so a check also guards the lines after it, such as a null page pointer.
class PrivacySettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once, before the first test function.
    void initTestCase() { test::hookQtMessages(); }

    // ---- the service

    // An empty store gives the defaults; stored values come back as stored,
    // also a text the page does not offer.
    void serviceLoads() {
        PrivacyRig r;
        QVERIFY(r.start());
        // Read before the preferences below are written, so this instance shows the defaults. The
        // stored values are then checked on a second service.
        auto fresh = r.c().read(privacySettingsProvider);
        QCOMPARE(fresh->state(), PrivacySettings{});
        QCOMPARE(fresh->state().phoneVisibility, QStringLiteral("联系人"));
        QCOMPARE(fresh->state().autoDeleteAccount, QStringLiteral("6 个月"));
        Preferences &prefs = Preferences::instance();
        prefs.setString(QStringLiteral("privacy_last_seen"), QStringLiteral("无"));
        prefs.setString(QStringLiteral("privacy_groups"), QStringLiteral("仅限好友"));
        prefs.setBool(QStringLiteral("privacy_two_step"), true);
        prefs.setString(QStringLiteral("privacy_auto_lock"), QStringLiteral("5 小时"));
        // Built by hand on the same API client, with the load called directly, so it reads the
        // store as it is now and does not depend on what the provider's instance has already
        // loaded.
        PrivacySettingsService loaded(r.c().read(apiClientProvider));
        loaded._loadSettings();
        // Starts from the defaults and changes four fields. The comparison therefore also proves
        // that keys missing from the store keep their default.
        PrivacySettings expected;
        expected.lastSeenVisibility = QStringLiteral("无");
        expected.groupInvitePermission = QStringLiteral("仅限好友");
        expected.twoStepEnabled = true;
        expected.autoLockTime = QStringLiteral("5 小时");
        QCOMPARE(loaded.state(), expected);
        // Settings come from the local store: neither the provider's instance nor the explicit
        // load may contact the server.
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/privacy")), 0);
    }

    // Each change: the record at once, the store under its key, and only the
    // four visibility choices one PUT with exactly their key. The same value
    // again is stored and sent again.
    void serviceUpdates_data() {
        // Two columns also work as switches. An empty text marks an on/off operation, whose value
        // is in flag and whose preference is a bool. An empty serverKey marks a setting that stays
        // on this device and must cause no PUT.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("prefKey");
        QTest::addColumn<QString>("serverKey");
        QTest::newRow("last seen") << "lastSeen" << "联系人" << false << "privacy_last_seen" << "last_seen_visibility";
        QTest::newRow("phone") << "phone" << "无" << false << "privacy_phone" << "phone_visibility";
        // Everybody is already the default for groups, so this row checks that a choice equal to
        // the current value is still stored and sent, although the record does not change.
        QTest::newRow("groups, unchanged") << "groups" << "所有人" << false << "privacy_groups"
                                           << "group_invite_permission";
        QTest::newRow("auto delete") << "autoDelete" << "3 个月" << false << "privacy_auto_delete"
                                     << "auto_delete_account";
        QTest::newRow("auto lock") << "autoLock" << "1 分钟" << false << "privacy_auto_lock" << "";
        QTest::newRow("app lock") << "appLock" << "" << true << "privacy_app_lock" << "";
        QTest::newRow("biometric") << "biometric" << "" << true << "privacy_biometric" << "";
        QTest::newRow("two step") << "twoStep" << "" << true << "privacy_two_step" << "";
    }
    void serviceUpdates() {
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(bool, flag);
        QFETCH(QString, prefKey);
        QFETCH(QString, serverKey);
        PrivacyRig r;
        QVERIFY(r.start());
        auto service = r.c().read(privacySettingsProvider);
        int changes = 0;
        QObject::connect(service.get(), &PrivacySettingsService::stateChanged, service.get(), [&] { ++changes; });
        // The second round repeats the first with the same value. For "phone" the PUT count is 1
        // after round one and 2 after round two, while the change count stays at 1.
        for (int round = 1; round <= 2; ++round) {
            // Blocks until the update's task has ended while the event loop keeps running. The PUT
            // count is compared straight afterwards without another wait, so the task must not end
            // before its request has reached the server.
            QCoro::waitFor(runPrivacyUpdate(*service, op, text, flag));
            const Preferences &prefs = Preferences::instance();
            // The getters return an optional, so a key that was never written fails the comparison
            // instead of passing as false or as an empty text.
            if (text.isEmpty()) QCOMPARE(prefs.getBool(prefKey), std::optional<bool>(flag));
            else QCOMPARE(prefs.getString(prefKey), std::optional<QString>(text));
            const int puts = r.server().requestCount(QStringLiteral("/user/privacy"), "PUT");
            QCOMPARE(puts, serverKey.isEmpty() ? 0 : round);
            if (!serverKey.isEmpty()) {
                const Json body = r.lastBody(QStringLiteral("/user/privacy"), "PUT");
                // Compares the whole body, so an additional key fails as well as a wrong value.
                QCOMPARE(body, Json({{serverKey.toStdString(), text.toStdString()}}));
                // The backend has to have kept the value for alice, not just received a request.
                QCOMPARE(r.server().privacyValue(r.rig.alice.id, serverKey), text);
            }
        }
        // Only a real change is published.
        QCOMPARE(changes, op == QLatin1String("groups") ? 0 : 1);
    }

    // A refused or unanswered report changes nothing here: the choice stays
    // in memory and in the store, nothing is shown or repeated.
    void serviceSyncFailures_data() {
        QTest::addColumn<int>("mode"); // 0 refused, 1 connection dropped
        QTest::newRow("refused") << 0;
        QTest::newRow("dropped") << 1;
    }
    void serviceSyncFailures() {
        QFETCH(int, mode);
        PrivacyRig r;
        QVERIFY(r.start());
        // The scripted outcome has to be in place before the update starts, as it applies to the
        // next matching request.
        if (mode == 0)
            r.server().failNext("PUT", QStringLiteral("/user/privacy"), 500,
                                QByteArray(R"({"code":500,"message":"服务器错误","data":null})"));
        else r.server().dropNext("PUT", QStringLiteral("/user/privacy"), 100);
        auto service = r.c().read(privacySettingsProvider);
        bool done = false;
        // The service and the flag are parameters, not captures, because a coroutine copies its
        // parameters into its own frame. The shared pointer there keeps the service alive while
        // the task is suspended. The flag is set after the co_await, so an exception leaving the
        // update would leave it false and the wait below would fail.
        auto update = [](std::shared_ptr<PrivacySettingsService> s, bool *flag) -> QCoro::Task<void> {
            co_await s->updatePhoneVisibility(QStringLiteral("无"));
            *flag = true;
        };
        auto task = update(service, &done);
        QVERIFY(r.waitAdvancing([&] { return done; }));
        // The local choice is not rolled back. After a failed report this device holds the new
        // value while the server holds none, as the last check shows.
        QCOMPARE(service->state().phoneVisibility, QStringLiteral("无"));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("privacy_phone")),
                 std::optional<QString>(QStringLiteral("无")));
        QVERIFY(r.server().privacyValue(r.rig.alice.id, QStringLiteral("phone_visibility")).isEmpty());
    }

    // ---- the privacy page

    // Rows show the record; without a fingerprint reader the security card
    // has three rows; the blocked count arrives ("0" also when refused).
    void privacyPageRows_data() {
        QTest::addColumn<int>("blockedStatus");
        QTest::addColumn<QString>("blocked");
        QTest::newRow("two blocked") << 200 << "2";
        QTest::newRow("refused") << 500 << "0";
    }
    void privacyPageRows() {
        QFETCH(int, blockedStatus);
        QFETCH(QString, blocked);
        PrivacyRig r;
        // The blocked users and the scripted refusal must exist before the panel opens, because
        // the page then asks for the count. The stored app lock is what makes the password row
        // read as set further down.
        QVERIFY(r.start([&](PrivacyRig &s) {
            s.server().blockUser(s.rig.alice.id, s.rig.bob.id);
            s.server().blockUser(s.rig.alice.id, s.rig.carol.id);
            if (blockedStatus != 200) s.server().failNext("GET", QStringLiteral("/user/blocked"), blockedStatus);
            Preferences::instance().setBool(QStringLiteral("privacy_app_lock"), true);
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsPrivacy));
        PrivacySettingsPage *page = r.privacy();
        QVERIFY(page);
        // The count arrives after the page is built, and loading has to end on a refusal too.
        // Comparing earlier could meet a row that has no final value yet.
        QVERIFY(r.waitFor([&] { return !page->blockedCountLoading(); }));
        QCOMPARE(page->row(QStringLiteral("online_status"))->value(), std::optional<QString>(QStringLiteral("所有人")));
        QCOMPARE(page->row(QStringLiteral("phone_number"))->value(), std::optional<QString>(QStringLiteral("联系人")));
        QCOMPARE(page->row(QStringLiteral("groups"))->value(), std::optional<QString>(QStringLiteral("所有人")));
        QCOMPARE(page->row(QStringLiteral("app_lock_password"))->value(), std::optional<QString>(QStringLiteral("已设置")));
        QCOMPARE(page->row(QStringLiteral("auto_lock"))->value(), std::optional<QString>(QStringLiteral("立即")));
        QCOMPARE(page->row(QStringLiteral("auto_delete_account"))->value(),
                 std::optional<QString>(QStringLiteral("6 个月")));
        QCOMPARE(page->row(QStringLiteral("blocked_users"))->value(), std::optional<QString>(blocked));
        QVERIFY(!page->biometricsAvailable());
        // isVisibleTo(page) asks whether a row would show if the page did, so it finds rows that
        // were hidden on purpose without depending on the window's state. Each true adds 1 to the
        // sum.
        int shown = 0;
        for (QWidget *w : static_cast<SettingsCard *>(page->securityCard())->rows()) shown += w->isVisibleTo(page);
        QCOMPARE(shown, 3);
        // The device count comes from its own provider and request, so the wait for the blocked
        // count does not cover it. Alice has no other device here, hence zero.
        QVERIFY(r.waitFor([&] { return !r.c().read(deviceCountProvider)->isLoading(); }));
        QCOMPARE(page->row(QStringLiteral("active_sessions"))->value(), std::optional<QString>(QStringLiteral("0 台设备")));
        // The picture is saved for one data row, so the refused case cannot overwrite it under the
        // same name.
        if (blockedStatus == 200) QVERIFY(!test::saveGrab(r.nav.get(), QStringLiteral("privacy_settings_page")).isEmpty());
    }

    // A visibility sheet: the heading, the three choices with the current
    // one marked; a choice reports it, updates the row and says so. The
    // choices are shown in the interface language but stored and sent as
    // the same values in every language.
    void visibilitySheet_data() {
        QTest::addColumn<QString>("row");
        // The language travels through the table as a plain int and is turned back into an
        // AppLanguage in the test.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("heading");
        // Index of the choice that matches the default: 1, contacts, for the phone number and 0,
        // everybody, for the online status and groups.
        QTest::addColumn<int>("marked");
        QTest::addColumn<QString>("serverKey");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("labels");
        const QStringList simplified{QStringLiteral("所有人"), QStringLiteral("联系人"), QStringLiteral("无")};
        QTest::newRow("phone") << "phone_number" << int(i18n::AppLanguage::zhCN) << "谁可以看到你的手机号" << 1
                               << "phone_visibility" << "已更新手机号设置" << simplified;
        QTest::newRow("online, English") << "online_status" << int(i18n::AppLanguage::en) << "Who can see your Online Status"
                                         << 0 << "last_seen_visibility" << "Updated Online Status setting"
                                         << QStringList{"Everybody", "My Contacts", "Nobody"};
        QTest::newRow("phone, Traditional") << "phone_number" << int(i18n::AppLanguage::zhTW) << "誰可以看到你的手機號碼" << 1
                                            << "phone_visibility" << "已更新手機號碼設定"
                                            << QStringList{"所有人", "聯絡人", "無"};
        QTest::newRow("groups") << "groups" << int(i18n::AppLanguage::zhCN) << "谁可以将你添加到群组" << 0
                                << "group_invite_permission" << "已更新群组设置" << simplified;
    }
    void visibilitySheet() {
        QFETCH(QString, row);
        QFETCH(int, language);
        QFETCH(QString, heading);
        QFETCH(int, marked);
        QFETCH(QString, serverKey);
        QFETCH(QString, message);
        QFETCH(QStringList, labels);
        PrivacyRig r;
        // The language is set while the rig starts, before the panel is opened, so the page is
        // built in it from the beginning.
        QVERIFY(r.start([&](PrivacyRig &s) {
            QCoro::waitFor(s.c().read(i18n::languageProvider)->setLanguage(
                i18n::AppLanguage(i18n::AppLanguage::Value(language))));
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsPrivacy));
        PrivacySettingsPage *page = r.privacy();
        QVERIFY(page);
        r.tap(page->row(row));
        SelectionSheet *sheet = r.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), heading);
        // Fixes the size before the loop and choose(2) index into the options.
        QCOMPARE(sheet->options().size(), 3);
        QStringList shownLabels;
        // Checks the mark on each option, so a second marked choice fails as well as a missing
        // one.
        for (int i = 0; i < 3; ++i) {
            shownLabels << sheet->options()[i].label;
            QCOMPARE(sheet->options()[i].selected, i == marked);
        }
        QCOMPARE(shownLabels, labels);
        // The third choice is nobody. In the English row the page must then show "Nobody", while
        // the request and the store both hold "无".
        sheet->choose(2);
        QVERIFY(r.noModal());
        QCOMPARE(page->row(row)->value(), std::optional<QString>(labels[2]));
        QCOMPARE(r.bar(), message);
        // The request may still be under way when the sheet has closed, so it is awaited before
        // its body is read.
        QVERIFY(r.waitFor([&] { return r.server().requestCount(QStringLiteral("/user/privacy"), "PUT") == 1; }));
        QCOMPARE(r.lastBody(QStringLiteral("/user/privacy"), "PUT"), Json({{serverKey.toStdString(), "无"}}));
        // Row names and preference keys do not follow one pattern: online_status is stored as
        // privacy_last_seen. The lookup has to be spelled out.
        const QHash<QString, QString> stored{{QStringLiteral("online_status"), QStringLiteral("privacy_last_seen")},
                                             {QStringLiteral("phone_number"), QStringLiteral("privacy_phone")},
                                             {QStringLiteral("groups"), QStringLiteral("privacy_groups")}};
        QCOMPARE(Preferences::instance().getString(stored.value(row)), std::optional<QString>(QStringLiteral("无")));
    }

    // The auto-lock and auto-delete sheets store their choice; only the
    // auto-delete one is reported and announced.
    void lockAndDeleteSheets() {
        PrivacyRig r;
        QVERIFY(r.start());
        QVERIFY(r.openPanel(DesktopPanelType::settingsPrivacy));
        PrivacySettingsPage *page = r.privacy();
        r.tap(page->row(QStringLiteral("auto_lock")));
        QVERIFY(r.sheet());
        QCOMPARE(r.sheet()->title(), QStringLiteral("自动锁定时间"));
        QCOMPARE(r.sheet()->options().size(), 5);
        // Option 0 is the default, lock immediately. Choosing index 3 gives one hour.
        QVERIFY(r.sheet()->options()[0].selected);
        r.sheet()->choose(3);
        QVERIFY(r.noModal());
        QCOMPARE(page->row(QStringLiteral("auto_lock"))->value(), std::optional<QString>(QStringLiteral("1 小时")));
        // Has to be checked here, before the second sheet, whose choice does show a message.
        QVERIFY(r.bar().isEmpty());
        r.tap(page->row(QStringLiteral("auto_delete_account")));
        QCOMPARE(r.sheet()->title(), QStringLiteral("账号自动注销时间"));
        // Option 2 is the six-month default. Choosing index 1 gives three months, and the message
        // contains that same text.
        QVERIFY(r.sheet()->options()[2].selected);
        r.sheet()->choose(1);
        QVERIFY(r.noModal());
        QCOMPARE(r.bar(), QStringLiteral("账号将在 3 个月 不活跃后自动注销"));
        // The count covers both sheets. A PUT from the auto-lock choice would add to it, so the
        // one request expected here is the one for auto-delete.
        QVERIFY(r.waitFor([&] { return r.server().requestCount(QStringLiteral("/user/privacy"), "PUT") == 1; }));
        QCOMPARE(r.lastBody(QStringLiteral("/user/privacy"), "PUT"), Json({{"auto_delete_account", "3 个月"}}));
    }

    // Ending all other sessions: the server's answer decides the message;
    // only success asks for the device count again.
    void terminateOtherSessions_data() {
        // The message column tells the failures apart: a refusal shows the text the server sent, a
        // dropped connection shows the page's general one. countRequests includes the first load,
        // so 2 means one reload and 1 means none.
        QTest::addColumn<int>("mode"); // 0 success, 1 refused, 2 no answer
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("countRequests");
        QTest::newRow("success") << 0 << "已终止所有其他会话" << 2;
        QTest::newRow("refused") << 1 << "会话无法终止" << 1;
        QTest::newRow("no answer") << 2 << "操作失败，请重试" << 1;
    }
    void terminateOtherSessions() {
        QFETCH(int, mode);
        QFETCH(QString, message);
        QFETCH(int, countRequests);
        PrivacyRig r;
        // The added phone makes the count start at 1, so a successful end is visible as a drop to
        // 0. With mode 0 nothing is scripted and the backend ends the sessions itself.
        QVERIFY(r.start([&](PrivacyRig &s) {
            s.server().addDevice(s.rig.alice.id, QStringLiteral("other-1"), QStringLiteral("ios"), QStringLiteral("手机"));
            if (mode == 1)
                s.server().failNext("POST", QStringLiteral("/user/sessions/terminate-others"), 403,
                                    QByteArray(R"({"code":403,"message":"会话无法终止","data":null})"));
            if (mode == 2) s.server().dropNext("POST", QStringLiteral("/user/sessions/terminate-others"), 100);
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsPrivacy));
        PrivacySettingsPage *page = r.privacy();
        auto count = r.c().read(deviceCountProvider);
        // The first load has to be finished before the row is read and the action starts. It is
        // the first of the requests counted at the end.
        QVERIFY(r.waitFor([&] { return !count->isLoading(); }));
        QCOMPARE(page->row(QStringLiteral("active_sessions"))->value(), std::optional<QString>(QStringLiteral("1 台设备")));
        r.tap(page->row(QStringLiteral("terminate_all_other_devices")));
        QCOMPARE(r.confirmTexts(), (QStringList{QStringLiteral("终止所有其他会话"),
                                                QStringLiteral("确定要登出其他所有设备吗？这将终止除当前设备外的所有登录会话。")}));
        QVERIFY(r.answer(true));
        QVERIFY(r.waitAdvancing([&] { return r.bar() == message; }));
        // On success the message can appear while the count is being loaded again. Waiting for
        // that load keeps the last comparison from reading the old "1 台设备".
        QVERIFY(r.waitFor([&] { return !count->isLoading(); }));
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/devices"), "GET"), countRequests);
        QCOMPARE(page->row(QStringLiteral("active_sessions"))->value(),
                 std::optional<QString>(mode == 0 ? QStringLiteral("0 台设备") : QStringLiteral("1 台设备")));
    }

    // Cancelling the confirmation sends nothing.
    void terminateOtherSessionsCancelled() {
        PrivacyRig r;
        QVERIFY(r.start());
        QVERIFY(r.openPanel(DesktopPanelType::settingsPrivacy));
        r.tap(r.privacy()->row(QStringLiteral("terminate_all_other_devices")));
        // Answers the confirmation with no; the row's action asks first and sends afterwards.
        QVERIFY(r.answer(false));
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/sessions/terminate-others")), 0);
    }

    // The active-sessions row pushes the devices page with its own header.
    void activeSessionsOpensDevices() {
        PrivacyRig r;
        QVERIFY(r.start());
        QVERIFY(r.openPanel(DesktopPanelType::settingsPrivacy));
        r.tap(r.privacy()->row(QStringLiteral("active_sessions")));
        // The push is animated, so the transition is completed before the top page is looked up.
        r.nav->finishTransition();
        // Gives null when another kind of page is on top, which the next check turns into a
        // failure.
        auto *devices = dynamic_cast<DevicesPage *>(r.nav->topPage());
        QVERIFY(devices);
        QVERIFY(devices->findChild<QWidget *>(QStringLiteral("settingsPageTopBar")));
    }

    // ---- the devices page

    // Labels of a scripted list: the current device, the others with their
    // address (or "未知IP"), type name and last activity; the count.
    void devicesLabels_data() {
        // An entry of others is "title|subtitle" for one row, in list order. In currentSubtitle,
        // %app stands for the app name and version and is filled in by the test.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("currentName");
        QTest::addColumn<QString>("currentSubtitle");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("terminateAll");
        // The page's "now" is the fake clock's.
        const QString t = FakeScheduler().now().toUtc().addSecs(-2 * 3600).toString(Qt::ISODate);
        // The first other device was active two hours before the fake now, giving "2 小时前"; the
        // second has no last_active and reads "刚刚". Without a name the title comes from the type:
        // "ios" becomes iPhone, while "MacOS" in this spelling gives the unknown-device title. An
        // empty address becomes "未知IP".
        QTest::newRow("mixed")
            << QStringLiteral(R"([{"id":1,"device_id":"a","device_type":"desktop","device_name":"家里电脑","ip":"10.0.0.1","is_current":true},
                               {"id":2,"device_id":"b","device_type":"MacOS","device_name":"","ip":"","last_active":"%1"},
                               {"id":3,"device_id":"c","device_type":"ios","device_name":"","ip":"10.0.0.3"}])").arg(t)
            << "家里电脑" << "%app ·  · 10.0.0.1"
            << QStringList{QStringLiteral("未知设备|未知IP · 2 小时前"), QStringLiteral("iPhone|10.0.0.3 · 刚刚")} << true;
        // With no entries the current row keeps its placeholder title and its subtitle has no
        // address part. The row for ending all sessions is hidden.
        QTest::newRow("empty") << "[]" << "Android" << "%app · " << QStringList{} << false;
        // With no entry marked current, the title stays at the placeholder, yet the subtitle takes
        // the address of the single entry, which is also still listed among the others.
        QTest::newRow("none current")
            << R"([{"id":1,"device_id":"a","device_type":"web","device_name":"","ip":"1.1.1.1"}])"
            << "Android" << "%app ·  · 1.1.1.1" << QStringList{QStringLiteral("网页版|1.1.1.1 · 刚刚")} << true;
    }
    void devicesLabels() {
        QFETCH(QString, list);
        QFETCH(QString, currentName);
        QFETCH(QString, currentSubtitle);
        QFETCH(QStringList, others);
        QFETCH(bool, terminateAll);
        PrivacyRig r;
        // failNext with status 200 is used here to replace the backend's own answer with the list
        // from the table.
        QVERIFY(r.start([&](PrivacyRig &s) {
            const QByteArray body = privacyOkBody(Json{{"devices", Json::parse(list.toStdString())}});
            s.server().failNext("GET", QStringLiteral("/user/devices"), 200, body, 2);
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsDevices));
        DevicesPage *page = r.devices();
        QVERIFY(page);
        QVERIFY(r.waitFor([&] { return !page->isLoading(); }));
        QCOMPARE(page->currentDeviceRow()->title(), currentName);
        // The version is the one the settings footer shows.
        QVERIFY(builtPackageInfo());
        // The expected version is taken from the build, so a new app version needs no change to
        // the table. The check above guards the dereference.
        QCOMPARE(page->currentDeviceRow()->subtitle(),
                 QString(currentSubtitle).replace(QStringLiteral("%app"),
                                                  QStringLiteral("Lirune v") + builtPackageInfo()->version));
        QStringList shown;
        // Title and subtitle are joined into one text per row, so a single list comparison covers
        // content, number and order.
        for (SettingsListRow *row : page->otherDeviceRows()) shown << row->title() + QLatin1Char('|') + row->subtitle();
        QCOMPARE(shown, others);
        // The header counts the other devices and leaves out the current one: the mixed list has
        // three entries and shows 2.
        QCOMPARE(page->activeSessionsHeader(), QStringLiteral("活跃会话    %1 台设备").arg(others.size()));
        QCOMPARE(page->terminateAllRow()->isVisibleTo(page), terminateAll);
        // The card a rebuild replaced is deleted later and its rows are hidden: only a shown row counts.
        const auto emptyRows = page->findChildren<QWidget *>(QStringLiteral("devicesEmptyRow"));
        // The empty row must show exactly when there are no others, so both directions are
        // checked.
        QCOMPARE(std::any_of(emptyRows.begin(), emptyRows.end(), [page](QWidget *w) { return w->isVisibleTo(page); }),
                 others.isEmpty());
        if (QTest::currentDataTag() == QLatin1String("mixed"))
            QVERIFY(!test::saveGrab(r.nav.get(), QStringLiteral("devices_page")).isEmpty());
    }

    // A refused list keeps the placeholder; nothing is shown.
    void devicesListRefused() {
        PrivacyRig r;
        QVERIFY(r.start([&](PrivacyRig &s) {
            s.server().failNext("GET", QStringLiteral("/user/devices"), 500, std::nullopt, 2);
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsDevices));
        DevicesPage *page = r.devices();
        // Loading has to end on a refusal as well, otherwise the page would wait for ever. What
        // remains is the placeholder title, no other rows and no row for ending them.
        QVERIFY(r.waitFor([&] { return !page->isLoading(); }));
        QCOMPARE(page->currentDeviceRow()->title(), QStringLiteral("Android"));
        QVERIFY(page->otherDeviceRows().isEmpty());
        QVERIFY(!page->terminateAllRow()->isVisibleTo(page));
        QVERIFY(r.bar().isEmpty());
    }

    // A pull at the top of the list loads it again while the old list stays
    // on screen.
    void devicesPullToRefresh() {
        PrivacyRig r;
        // The entries leave out most fields, so the page also has to accept a list without names,
        // addresses or numeric ids.
        QVERIFY(r.start([&](PrivacyRig &s) {
            s.server().failNext("GET", QStringLiteral("/user/devices"), 200,
                                privacyOkBody(Json{{"devices", Json::parse(R"([{"device_id":"a","is_current":true},
                                    {"device_id":"b","device_type":"web"}])")}}));
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsDevices));
        DevicesPage *page = r.devices();
        QVERIFY(r.waitFor([&] { return !page->isLoading() && page->otherDeviceRows().size() == 1; }));
        // The longer list is scripted after the first one is on screen, so opening the page cannot
        // use it up.
        r.server().failNext("GET", QStringLiteral("/user/devices"), 200,
                            privacyOkBody(Json{{"devices", Json::parse(R"([{"device_id":"a","is_current":true},
                                {"device_id":"b","device_type":"web"},{"device_id":"c","device_type":"ios"}])")}}),
                            2);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("settingsPageScroll"));
        QVERIFY(scroll);
        // An angle delta of 120 is one wheel notch, and a positive one scrolls up. The list is
        // already at its top and cannot move, so the three notches, 360 in all, go into the pull
        // and must be enough to start a refresh.
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(QPointF(50, 50), scroll->viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers at once, which is why the refresh state can be checked on the
            // next line without waiting.
            QCoreApplication::sendEvent(scroll->viewport(), &wheel);
        }
        QVERIFY(page->pull()->isRefreshing());
        // A refresh must not count as loading: the old row stays until the new list replaces it,
        // taking the other devices from 1 to 2.
        QVERIFY(!page->isLoading());
        QCOMPARE(page->otherDeviceRows().size(), 1);
        QVERIFY(r.waitFor([&] { return page->otherDeviceRows().size() == 2; }));
    }

    // Ending one session: DELETE by the device_id text (one encoded path
    // segment); every entry with that id leaves the list. A refusal keeps the
    // list and says nothing; a cancel sends nothing.
    void terminateOneDevice_data() {
        QTest::addColumn<int>("mode"); // 0 success, 1 refused, 2 cancelled
        QTest::newRow("success") << 0;
        QTest::newRow("refused") << 1;
        QTest::newRow("cancelled") << 2;
    }
    void terminateOneDevice() {
        QFETCH(int, mode);
        PrivacyRig r;
        // Two entries share the device_id "x/1" under different numeric ids, so a removal by
        // device_id takes the three others down to one. The slash in that id is there to test the
        // path encoding.
        QVERIFY(r.start([&](PrivacyRig &s) {
            const Json list = Json::parse(R"([{"id":1,"device_id":"me","is_current":true},
                {"id":2,"device_id":"x/1","device_type":"ios","device_name":"旧手机"},
                {"id":3,"device_id":"x/1","device_type":"web"},
                {"id":4,"device_id":"y","device_type":"web"}])");
            s.server().failNext("GET", QStringLiteral("/user/devices"), 200, privacyOkBody(Json{{"devices", list}}), 2);
            s.server().failNext("DELETE", QStringLiteral("/user/devices/{id}"), mode == 1 ? 404 : 200,
                                mode == 1 ? QByteArray(R"({"code":404,"message":"设备不存在","data":null})")
                                          : privacyOkBody(nullptr));
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsDevices));
        DevicesPage *page = r.devices();
        QVERIFY(r.waitFor([&] { return !page->isLoading(); }));
        QCOMPARE(page->otherDeviceRows().size(), 3);
        // The row for "旧手机", whose name the confirmation must repeat. A changed list can replace
        // the rows, so this pointer is not used after the answer and later checks ask the page
        // again.
        SettingsListRow *first = page->otherDeviceRows().first();
        // Taps the middle of the close button, as the position within the row decides what the tap
        // means.
        r.tap(first, first->closeButtonRect().center());
        QCOMPARE(r.confirmTexts(), (QStringList{QStringLiteral("终止设备会话"), QStringLiteral("确定要终止 旧手机 的会话吗？")}));
        QVERIFY(r.answer(mode != 2));
        // Leaves here because the rest waits for a DELETE that a cancel must not send.
        if (mode == 2) {
            QCOMPARE(r.server().requestCount(QStringLiteral("/user/devices/{id}"), "DELETE"), 0);
            QCOMPARE(page->otherDeviceRows().size(), 3);
            return;
        }
        QVERIFY(r.waitFor([&] { return r.server().requestCount(QStringLiteral("/user/devices/{id}"), "DELETE") == 1; }));
        // Requests are counted under the route pattern but keep the path as sent. An unencoded
        // slash would split the id into two segments, which the one-segment route would not
        // describe.
        QCOMPARE(r.server().lastRequest(QStringLiteral("/user/devices/{id}"), "DELETE")->path,
                 QStringLiteral("/api/v1/user/devices/x%2F1"));
        // For a refusal this holds at once, since the list is not expected to change.
        QVERIFY(r.waitFor([&] { return mode == 1 || page->otherDeviceRows().size() == 1; }));
        if (mode == 0) {
            QCOMPARE(page->otherDeviceRows().first()->title(), QStringLiteral("网页版"));
            QCOMPARE(r.bar(), QStringLiteral("已终止该设备会话"));
        } else {
            // A refusal gives nothing visible to wait for, so the rig settles first and the
            // unchanged list is checked afterwards.
            r.settle();
            QCOMPARE(page->otherDeviceRows().size(), 3);
            QVERIFY(r.bar().isEmpty());
        }
    }

    // Against the backend's own sessions: ending all others leaves this
    // device only, and the other device's token stops working.
    void terminateAllDevices() {
        // The list and the request that ends the sessions are not scripted here, so the backend's
        // device records and tokens are what is tested.
        PrivacyRig r;
        QString otherToken;
        QVERIFY(r.start([&](PrivacyRig &s) {
            s.server().addDevice(s.rig.alice.id, QStringLiteral("test-device"), QStringLiteral("macos"), QStringLiteral("这台"));
            // Three days before the app's (fake) now, on the backend's real clock.
            const qint64 ago = QDateTime::currentMSecsSinceEpoch() - (s.rig.sched->nowMs() - 3 * 86400 * 1000LL);
            // The last argument is how far back the activity lies on the backend's clock. Real now
            // minus ago equals the fake now minus 259,200,000 ms, so the page, which reckons with
            // the fake clock, shows "3 天前" whatever the real date is.
            s.server().addDevice(s.rig.alice.id, QStringLiteral("phone-2"), QStringLiteral("android"),
                                 QStringLiteral("小米"), ago);
            // Issued for the second phone and kept outside the callback, so its validity can be
            // checked after the sessions have ended.
            otherToken = s.server().issueToken(s.rig.alice.id, QStringLiteral("phone-2"));
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsDevices));
        DevicesPage *page = r.devices();
        QVERIFY(r.waitFor([&] { return !page->isLoading(); }));
        QCOMPARE(page->currentDeviceRow()->title(), QStringLiteral("这台"));
        QCOMPARE(page->otherDeviceRows().size(), 1);
        QCOMPARE(page->otherDeviceRows().first()->subtitle(), QStringLiteral("127.0.0.1 · 3 天前"));
        r.tap(page->terminateAllRow());
        QCOMPARE(r.confirmTexts(), (QStringList{QStringLiteral("终止所有其他设备"),
                                                QStringLiteral("确定要终止所有其他设备的会话吗？这将使其他设备上的登录失效。")}));
        QVERIFY(r.answer(true));
        // The emptied list is the signal that the request has succeeded; the message and the
        // hidden row are compared right after it.
        QVERIFY(r.waitFor([&] { return page->otherDeviceRows().isEmpty(); }));
        QCOMPARE(r.bar(), QStringLiteral("已终止所有其他设备"));
        QVERIFY(!page->terminateAllRow()->isVisibleTo(page));
        // Shows that the session ended on the server and that the row was not merely taken off the
        // page.
        QVERIFY(!r.server().isTokenValid(otherToken));
        // This page ends the others through its own route under /user/devices, while the privacy
        // page uses the one under /user/sessions.
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/devices/terminate-others"), "POST"), 1);
    }
};

// Supplies the program's entry point. The moc file is included below it because the Q_OBJECT class
// is defined in this source file and its generated code needs the full definition.
LIRUNE_TEST_MAIN(PrivacySettingsTest)
#include "privacy_settings_test.moc"
