// The profile editing page (user-name check, save, avatar change), the
// personalization page, the blocked users page and the stickers page, in
// the desktop home's settings panel against the test backend (alice signed
// in; her user name is "alice", bob's "bobby").
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/services/api/auth_service.h"
#include "core/services/notification_sound_service.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_theme.h"
#include "core/theme/chat_background.h"
#include "features/home/widgets/desktop_panels.h"
#include "features/settings/pages/blocked_users_page.h"
#include "features/settings/pages/data_storage_page.h"
#include "features/settings/pages/faq_page.h"
#include "features/settings/pages/notification_settings_page.h"
#include "features/settings/pages/personalization_page.h"
#include "features/settings/pages/profile_page.h"
#include "features/settings/pages/stickers_page.h"
#include "features/settings/providers/message_settings_notifier.h"
#include "features/settings/services/privacy_settings_service.h"
#include "features/settings/widgets/blocked_users_list.h"
#include "features/settings/widgets/recent_emoji_grid.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/style_swatch_grid.h"
#include "server/domain.h"
#include "shared/providers/bubble_color_notifier.h"
#include "shared/widgets/avatar_crop_dialog.h"
#include "shared/widgets/image_file_picker.h"
#include "shared/widgets/page_top_bar.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "ui/privacy_rig.h"
#include "ui/shown_texts.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace lirune;
using test::PrivacyRig;

namespace {

// Drives the settings pages as a user would and checks three sides of each action: what the
// widgets show, which requests reached the test server, and what the signed-in user or the
// preferences hold afterwards. The rig below adds page opening, typing and request counting to the
// shared one. Each test builds its own rig, starts it, scripts delayed or failing answers before
// the action that meets them, then moves the scheduler or waits before comparing. Theme, language
// and the picture picker outlive a rig, so they are put back separately.
struct ProfileRig : PrivacyRig {
    // Looks the page up again on each call instead of keeping a pointer. A null result is
    // therefore how the tests see that the panel has closed.
    ProfilePage *profile() { return named<ProfilePage>("profilePage"); }
    // Opens "profile", "personalization", "blocked_users" or a settings panel
    // ("stickers", "notifications", "privacy", "data", "chat_settings",
    // "devices", "faq") as the user reaches it: the panel, then the page
    // pushed over it.
    bool openPage(const QString &name) {
        // Holds only the names that have a settings panel of their own. A new panel name needs an
        // entry here, since a name without one is taken for a page reached through the profile
        // panel.
        static const QHash<QString, DesktopPanelType> panels{
            {QStringLiteral("stickers"), DesktopPanelType::settingsStickers},
            {QStringLiteral("notifications"), DesktopPanelType::settingsNotification},
            {QStringLiteral("privacy"), DesktopPanelType::settingsPrivacy},
            {QStringLiteral("data"), DesktopPanelType::settingsDataStorage},
            {QStringLiteral("chat_settings"), DesktopPanelType::settingsChatSettings},
            {QStringLiteral("devices"), DesktopPanelType::settingsDevices},
            {QStringLiteral("faq"), DesktopPanelType::settingsFaq},
        };
        // "profile", "personalization" and "blocked_users" are not in the table, so they fall back
        // to the profile panel; the last two are then pushed over it below.
        if (!openPanel(panels.value(name, DesktopPanelType::settingsProfile))) return false;
        if (name == QLatin1String("personalization")) {
            // Goes through the page's own method, so the same navigation runs that the profile
            // page uses itself.
            profile()->_openPersonalization();
        } else if (name == QLatin1String("blocked_users")) {
            (void)ui::Navigator::of(profile())->push(new BlockedUsersPage(c()), ui::PageKind::slide);
            // The page fills its list from a request, so being on the navigator is not enough:
            // texts read while it is still loading would not be those of the finished page. A
            // failed wait makes openPage() return false.
            if (!waitAdvancing([&] {
                    auto *blocked = named<BlockedUsersPage>("blockedUsersPage");
                    return blocked && !blocked->isLoading();
                }))
                return false;
        }
        rig.sched->advance(1000); // past the page transition
        settle();
        return true;
    }
    void setLanguage(i18n::AppLanguage language) {
        // The change is asynchronous. QCoro::waitFor() runs an event loop until the task is done,
        // so the language is set before settle() lets the open pages react to it.
        QCoro::waitFor(c().read(i18n::languageProvider)->setLanguage(language));
        settle();
    }
    AuthService &auth() { return *c().read(authServiceProvider); }
    bool openProfile() {
        // The order matters, and && stops at the first failure: a started rig, then the panel,
        // then the page in it. After true, profile() can be dereferenced. Tests that must prepare
        // server data first call start() with a callback and open the panel themselves.
        return start() && openPanel(DesktopPanelType::settingsProfile) && profile() != nullptr;
    }
    // Sends key events instead of calling setText(), so the field's filter and limits meet the
    // text one character at a time as they do for a user. An empty text sends only the Backspace
    // over the selection, which leaves the field empty.
    void type(QLineEdit *field, const QString &text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        settle();
    }
    // Runs the debounce out and waits for the check's answer.
    bool checked() {
        // Moves the scheduler by exactly the debounce delay, so the pending check goes out without
        // the test sitting through it in real time.
        rig.sched->advance(profile_edit::kUsernameCheckDelayMs);
        // True means only that no check is pending any more, not that the name is free; the
        // verdict is read from usernameMark() or usernameCheck(). With nothing to check, as for an
        // empty field, it holds without any request.
        return waitFor([&] { return !profile()->usernameCheck().checking(); });
    }
    // Saving the profile, changing or deleting the avatar and saving the personalization all write
    // through this one endpoint, so the count doesn't tell them apart; the tests look at the body
    // for that.
    int puts() { return server().requestCount(QStringLiteral("/user/me"), "PUT"); }
    // Gives the requests to the named paths as "METHOD path" in the order the server lists them,
    // such as "POST /upload/avatar". Leaving other paths out lets a test compare the whole list
    // without tripping over unrelated traffic.
    QStringList apiOrder(const QStringList &paths) {
        QStringList out;
        for (const auto &r : server().requests())
            if (paths.contains(r.apiPath)) out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.apiPath;
        return out;
    }
};

// Each settings record as one line of "name=value" pairs, read on a store
// that holds none of its keys.
QString describeSettingsRecord(AppContainer &c, const QString &record) {
    auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    // Eight hex digits, alpha first and padded with zeros, so a colour with a low alpha keeps its
    // full width. For example, 0xFFEFFEDD becomes "FFEFFEDD".
    auto hex = [](QRgb v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); };
    if (record == QLatin1String("message")) {
        const MessageSettings &s = c.read(messageSettingsProvider)->state();
        // The names and their order are part of the expected string in freshStoreDefaults_data(),
        // so a field added or moved here must be changed there as well.
        return QStringList{"preview=" + b(s.showPreview), "link=" + b(s.showLinkPreview),
                           "images=" + b(s.autoDownloadImages), "videos=" + b(s.autoDownloadVideos),
                           "gif=" + b(s.autoPlayGif), "font=" + QString::number(s.fontSize)}
            .join(QLatin1Char(' '));
    }
    if (record == QLatin1String("bubble")) {
        auto n = c.read(bubbleColorProvider);
        // The preset index is printed beside the two colours, so a default whose index and colours
        // don't belong together shows up as a mismatch.
        return QStringList{"out=" + hex(n->state().outgoing), "in=" + hex(n->state().incoming),
                           "preset=" + QString::number(n->presetIndex())}
            .join(QLatin1Char(' '));
    }
    if (record == QLatin1String("privacy")) {
        const PrivacySettings &s = c.read(privacySettingsProvider)->state();
        // The visibility, permission and time fields go in as the state holds them, without a
        // lookup in the translations. That is why the expected row has Chinese words in it.
        return QStringList{s.lastSeenVisibility, s.phoneVisibility, s.groupInvitePermission, "twoStep=" + b(s.twoStepEnabled),
                           "bio=" + b(s.biometricEnabled), "lock=" + b(s.appLockEnabled), s.autoLockTime,
                           s.autoDeleteAccount}
            .join(QLatin1Char(' '));
    }
    if (record == QLatin1String("notification")) {
        const NotificationSoundSettings &s = c.read(notificationSoundServiceProvider)->state();
        // Ten switches without names, then the label of the chosen sound. Only the position tells
        // which switch differs, so this order has to stay readable next to the row's "1 1 1 ...".
        return QStringList{b(s.messageNotification), b(s.groupNotification), b(s.channelNotification),
                           b(s.momentNotification), b(s.showPreview), b(s.soundEnabled), b(s.vibrateEnabled),
                           b(s.momentSound), b(s.inAppSound), b(s.inAppVibrate), soundOptionLabel(s.selectedSound)}
            .join(QLatin1Char(' '));
    }
    if (record == QLatin1String("storage")) {
        const DataStorageSettings &s = c.read(dataStorageProvider)->state();
        // Four switches, the three download modes for Wi-Fi, mobile and roaming, the two traffic
        // counters and the time of their last reset. A reset that has not happened is an empty
        // optional and is written as "never".
        return QStringList{b(s.autoDownloadPhoto), b(s.autoDownloadVideo), b(s.autoDownloadFile), b(s.saveToGallery),
                           s.wifiDownloadMode, s.mobileDownloadMode, s.roamingDownloadMode,
                           QString::number(s.networkUsageSent), QString::number(s.networkUsageReceived),
                           s.networkUsageLastReset.value_or(QStringLiteral("never"))}
            .join(QLatin1Char(' '));
    }
    if (record == QLatin1String("chat background")) {
        const theme::ChatBackground &s = c.read(theme::chatBackgroundProvider)->state();
        // The type goes in as its enum number, and for a gradient only its presence is told, not
        // its colours. The default "0 FFEDEDED none none" thus means type 0, a plain colour, no
        // gradient and no image.
        return QStringList{QString::number(int(s.type)), s.color ? hex(*s.color) : QStringLiteral("none"),
                           s.gradient ? QStringLiteral("gradient") : QStringLiteral("none"),
                           s.imagePath.value_or(QStringLiteral("none"))}
            .join(QLatin1Char(' '));
    }
    if (record == QLatin1String("stickers")) {
        // The recent list and the switch are read through the page itself. It is built on the
        // stack without being shown and goes away with this call, so the key check that follows
        // also covers what building the page does to the store.
        StickersPage page(c, true);
        return page.recent().join(QString()) + QStringLiteral(" suggestions=") + b(page.suggestions());
    }
    // A record name that no branch knows gives an empty string. Each row expects a non-empty one,
    // so a misspelt name fails the comparison.
    return {};
}

// Writes a 4:3 picture larger than the crop dialog keeps: 2400 x 1800 has to be halved to 1200 x
// 900 to fit 1200 px, which avatarChange() checks. The file has a fixed name in the temp
// directory, and the caller removes it.
QString writeAvatarSource() {
    const QString path = QDir::temp().filePath(QStringLiteral("profile_avatar_source.png"));
    QImage image(2400, 1800, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    image.save(path);
    return path;
}

// Replaces the picture picker by one that answers with the given path and opens no file dialog.
// The replacement stays in force for whatever picks next, until cleanup() takes it out.
void pickFromLibrary(const QString &path) {
    ImageFilePicker::setPickerForTests([path](QWidget *) {
        // The completer is fulfilled before its future is handed out, so the code that awaits the
        // picker finds the answer already there.
        Completer<std::optional<QString>> c;
        c.complete(path);
        return c.future();
    });
}

} // namespace

// Qt Test calls each private slot as a test, and a slot named with "_data" only supplies the rows
// for the slot it is named after. A helper therefore must not be added among these slots; the
// shared ones live in the anonymous namespace above.
class ProfileSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }
    // Qt Test calls this after each test and after each data row, also when a QVERIFY has left the
    // test early. The picker and the theme are global, so resetting them here keeps one failed row
    // from changing the next.
    void cleanup() {
        ImageFilePicker::setPickerForTests({});
        theme::AppTheme::apply(theme::AppTheme::light());
    }

    // Every settings record read on a fresh store: its defaults, and no key
    // is written by reading.
    void freshStoreDefaults_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("keys"); // the record's keys start with one of these
        // Compared character by character with what describeSettingsRecord() builds, so the two
        // must be changed together.
        QTest::addColumn<QString>("defaults");
        QTest::newRow("message") << "message" << "msg_" << "preview=1 link=1 images=1 videos=0 gif=1 font=16";
        QTest::newRow("bubble") << "bubble" << "bubble_" << "out=FFEFFEDD in=FFFFFFFF preset=0";
        QTest::newRow("privacy") << "privacy" << "privacy_"
                                 << QStringLiteral("所有人 联系人 所有人 twoStep=0 bio=0 lock=0 立即 6 个月");
        QTest::newRow("notification") << "notification" << "notification_" << QStringLiteral("1 1 1 1 1 1 1 1 1 1 弹钱");
        QTest::newRow("storage") << "storage" << "storage_"
                                 << QStringLiteral("1 0 0 0 下载所有媒体 仅下载图片 不下载 0 0 never");
        QTest::newRow("chat background") << "chat background" << "chat_bg_" << "0 FFEDEDED none none";
        // The record has two keys with no common prefix, so both are given, separated by "|", and
        // the test splits them.
        QTest::newRow("stickers") << "stickers" << "recent_emojis|emoji_suggestions"
                                  << QStringLiteral("👋😂❤️😎🤔👍🔥🎉😍✨👏🙏 suggestions=1");
    }
    void freshStoreDefaults() {
        QFETCH(QString, record);
        QFETCH(QString, keys);
        QFETCH(QString, defaults);
        ProfileRig r;
        QVERIFY(r.start());
        // Collects the keys in the store that belong to this record. It is a lambda because the
        // same question is asked twice, before the first read and after it.
        auto recordKeys = [&] {
            QStringList out;
            for (const QString &k : Preferences::instance().keys())
                for (const QString &prefix : keys.split(QLatin1Char('|')))
                    if (k.startsWith(prefix)) out << k;
            return out;
        };
        // A key that already existed would make the values below something other than defaults, so
        // an empty start is checked first.
        QVERIFY(recordKeys().isEmpty());
        QCOMPARE(describeSettingsRecord(r.c(), record), defaults);
        // Gives a write that was only queued while reading the chance to happen, so the check
        // after it would notice it.
        r.settle();
        QCOMPARE(recordKeys(), QStringList()); // reading writes nothing
    }

    // The fields open with the user's values; the name field stops at 20
    // with its counter; the user-name field drops what it cannot hold.
    void fieldsAndLimits() {
        ProfileRig r;
        QVERIFY(r.openProfile());
        ProfilePage *p = r.profile();
        QCOMPARE(p->nameField()->text(), QStringLiteral("Alice"));
        QCOMPARE(p->usernameField()->text(), QStringLiteral("alice"));
        QCOMPARE(p->phoneLinkText(), QStringLiteral("绑定"));
        QCOMPARE(p->phoneText(), QStringLiteral("未绑定手机"));
        r.type(p->nameField(), QStringLiteral("abcdefghijklmnopqrstu")); // 21
        QCOMPARE(p->nameField()->text(), QStringLiteral("abcdefghijklmnopqrst"));
        QCOMPARE(p->nameCounterText(), QStringLiteral("20/20"));
        // The filter works on each typed character: "-", "." and the space are dropped and the
        // digit is kept, so "al-i.ce 2" ends as "alice2".
        r.type(p->usernameField(), QStringLiteral("al-i.ce 2"));
        QCOMPARE(p->usernameField()->text(), QStringLiteral("alice2"));
        // insert() puts text at the cursor, so the field is emptied first to have the pasted text
        // stand alone.
        p->usernameField()->clear();
        p->usernameField()->insert(QStringLiteral("x.y-z_0123456789abcdefghij")); // a paste
        // Shows that the filter runs before the cut to 20. Without "." and "-" the paste has 24
        // characters, and the first 20 end in "f". Cutting first would have left
        // "x.y-z_0123456789abcd" and, once filtered, only 18.
        QCOMPARE(p->usernameField()->text(), QStringLiteral("xyz_0123456789abcdef"));
        // Copy takes the field as it is, with "@" in front.
        p->_copyUsername();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("@xyz_0123456789abcdef"));
        QCOMPARE(r.bar(), QStringLiteral("用户名已复制"));
    }

    // A stored user name the field's filter would change (older rules, or
    // set elsewhere) opens as it is: a save of the other fields needs no check.
    void storedUsernameOpensUnfiltered() {
        ProfileRig r;
        QVERIFY(r.start([](PrivacyRig &p) {
            // Renames in the store directly, because the "." could not be typed into the field:
            // its filter drops it.
            p.rig.server().store().renameUser(*p.rig.server().store().user(p.rig.alice.id), QStringLiteral("alice.li"));
            // The client still holds the old name after the rename. Fetching the user again brings
            // "alice.li" into the signed-in state before the panel is opened and fills its fields
            // from there.
            QCoro::waitFor(p.c().read(authServiceProvider)->getCurrentUser());
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsProfile));
        ProfilePage *p = r.profile();
        QVERIFY(p);
        QCOMPARE(p->usernameField()->text(), QStringLiteral("alice.li"));
        r.type(p->nameField(), QStringLiteral("Alice B"));
        p->saveButton()->click();
        r.settle();
        // The refusal for an unchecked name is the one text that must not appear. Other messages
        // are no concern of this test, so the bar is not compared with an exact text.
        QVERIFY(r.bar() != QStringLiteral("请先验证用户名"));
        QVERIFY(r.waitFor([&] { return r.puts() == 1; }));
        // Had opening the page filtered the name to "aliceli", the field would differ from the
        // stored name and a check would be needed. No request to the check shows that the name
        // counted as unchanged.
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/check-username")), 0);
    }

    // A save inside the debounce is refused and sends nothing; after the
    // check a confirmed save sends all three fields, the profile is fetched
    // again and the panel closes.
    void usernameCheckAndSave() {
        ProfileRig r;
        QVERIFY(r.openProfile());
        ProfilePage *p = r.profile();
        r.type(p->usernameField(), QStringLiteral("alice_new"));
        // The mark says "checking" from the moment the text changes, through the whole debounce,
        // and not only once the request is out.
        QCOMPARE(p->usernameMark(), QStringLiteral("checking"));
        // The scheduler has not been moved by the debounce delay yet, so the new name has no
        // verdict at this point.
        p->saveButton()->click();
        r.settle();
        QCOMPARE(r.bar(), QStringLiteral("请先验证用户名"));
        QCOMPARE(r.puts(), 0);
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/check-username")), 0);
        QVERIFY(r.checked());
        // Only the final text is asked about. The shorter forms that appeared while typing each
        // fell within the debounce and were never sent.
        QCOMPARE(r.lastBody(QStringLiteral("/user/check-username"), "POST"), Json({{"username", "alice_new"}}));
        QCOMPARE(p->usernameMark(), QStringLiteral("available"));
        // Blanks around the name and the bio are there to be trimmed: the request below carries
        // "Alice B", with its inner blank, and "hi".
        r.type(p->nameField(), QStringLiteral(" Alice B "));
        p->bioField()->setPlainText(QStringLiteral("  hi  "));
        p->saveButton()->click();
        r.settle();
        // Changing the user name also changes the name used to sign in, so this save asks first
        // and the dialog names the new one.
        QVERIFY(r.confirmTexts().contains(QStringLiteral("确认修改用户名？")));
        QVERIFY(r.confirmTexts().contains(QStringLiteral("修改用户名后，您的登录账号也会随之改变。\n\n新用户名: @alice_new")));
        QVERIFY(r.answer(true));
        // Waits for the signed-in state rather than for the request, since the PUT is recorded by
        // the server before the client has dealt with its answer.
        QVERIFY(r.waitFor([&] { return r.auth().state().user->username == QLatin1String("alice_new"); }));
        const auto put = r.server().lastRequest(QStringLiteral("/user/me"), "PUT");
        // A list comparison covers the order of the fields as well as their names; the bodies are
        // compared for their values just below.
        QCOMPARE(put->bodyKeys(), (QStringList{"nickname", "username", "bio"}));
        QCOMPARE(r.lastBody(QStringLiteral("/user/me"), "PUT"),
                 Json({{"nickname", "Alice B"}, {"username", "alice_new"}, {"bio", "hi"}}));
        QVERIFY(r.waitFor([&] { return !r.profile(); })); // the panel closed
        // A lower bound only, as the profile may be fetched for other reasons too.
        QVERIFY(r.server().requestCount(QStringLiteral("/user/me"), "GET") >= 1);
    }

    // What a save does with each kind of user-name state.
    void saveRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("bar");     // empty: the save goes ahead
        QTest::addColumn<bool>("confirm");
        // A refusal by the page itself: the check has already said that bob's name is in use, so
        // the save shows that text and sends no PUT.
        QTest::newRow("taken") << "bobby" << true << "该用户名已被使用" << false;
        // Three characters are below the minimum of five. The page lets the check go out all the
        // same, and the text shown is the reason the server gave.
        QTest::newRow("too short, by the server") << "abc" << true << "用户名需为5-20位英文、数字或下划线" << false;
        QTest::newRow("unchanged saves without asking") << "alice" << false << "" << false;
        // "check" is true here although no request is expected: running the debounce out is what
        // shows that an empty name is not checked. The save then sends the empty name without a
        // dialog, and the text comes from the server's answer to the PUT.
        QTest::newRow("cleared saves without asking") << "" << true << "用户名需为5-20位英文、数字或下划线" << false;
    }
    void saveRefusals() {
        QFETCH(QString, typed);
        QFETCH(bool, check);
        QFETCH(QString, bar);
        QFETCH(bool, confirm);
        ProfileRig r;
        QVERIFY(r.openProfile());
        ProfilePage *p = r.profile();
        // For the "alice" row the field passes through an empty text and "a", "al" and so on
        // before it is back at the user's own name, so the row also covers returning to the stored
        // name.
        r.type(p->usernameField(), typed);
        if (check) QVERIFY(r.checked());
        if (typed.isEmpty()) QCOMPARE(r.server().requestCount(QStringLiteral("/user/check-username")), 0);
        // The one mark "taken" stands for any refused name, the too short one included. The user's
        // own name and an empty field carry no mark.
        QCOMPARE(p->usernameMark(), typed == QLatin1String("alice") || typed.isEmpty() ? QString() : QStringLiteral("taken"));
        p->saveButton()->click();
        r.settle();
        QCOMPARE(r.confirm() != nullptr, confirm);
        // The two refused names end here, with the reason in the bar and nothing sent. The
        // unchanged and the empty name go on to the PUT.
        if (!typed.isEmpty() && typed != QLatin1String("alice")) {
            QCOMPARE(r.bar(), bar);
            QCOMPARE(r.puts(), 0);
            return;
        }
        // An empty user name is sent as it is; the server refuses it and the page stays.
        QVERIFY(r.waitFor([&] { return r.puts() == 1; }));
        QCOMPARE(r.lastBody(QStringLiteral("/user/me"), "PUT")["username"], Json(typed.toStdString()));
        // An empty expected text means the save was accepted, and then the panel closes. Otherwise
        // the server's reason appears and the page stays open with the text as typed.
        if (bar.isEmpty()) {
            QVERIFY(r.waitFor([&] { return !r.profile(); }));
        } else {
            QVERIFY(r.waitFor([&] { return r.bar() == bar; }));
            QVERIFY(r.profile());
            QCOMPARE(r.profile()->usernameField()->text(), typed);
        }
    }

    // An answer for a text that is no longer in the field is dropped: the
    // slow "taken" verdict for bobby never marks the free name typed after it.
    void staleCheckAnswerIsDropped() {
        ProfileRig r;
        QVERIFY(r.openProfile());
        ProfilePage *p = r.profile();
        // Only the next check is held back. The one for "bobby_free" is answered at once, so the
        // answers arrive in the opposite order to the questions.
        r.server().delayNext("POST", QStringLiteral("/user/check-username"), 400);
        r.type(p->usernameField(), QStringLiteral("bobby"));
        // checked() is not used here because it would wait for the verdict on "bobby", and the
        // point is to type on while that is still out.
        r.rig.sched->advance(profile_edit::kUsernameCheckDelayMs);
        // The first check must have reached the server before the text changes. If it were still
        // waiting in the debounce, the new text would replace it and there would be no late answer
        // to drop.
        QVERIFY(r.server().waitForRequests(QStringLiteral("/user/check-username"), 1));
        r.type(p->usernameField(), QStringLiteral("bobby_free"));
        QVERIFY(r.checked());
        QCOMPARE(p->usernameMark(), QStringLiteral("available"));
        // Wait for the slow answer to arrive and be dropped.
        QVERIFY(r.waitFor([&] {
            const auto all = r.server().requests(QStringLiteral("/user/check-username"));
            // A status of 0 marks a request the server has not answered yet. Entry 0 is the held
            // back "bobby" and entry 1 is "bobby_free".
            return all.size() == 2 && all[0].status != 0;
        }));
        // The server having answered does not mean the client has handled it, so it gets a little
        // more time before the mark is read again.
        r.rig.sched->advance(50);
        r.settle();
        QCOMPARE(p->usernameMark(), QStringLiteral("available"));
        QCOMPARE(p->usernameCheck().available(), std::optional<bool>(true));
    }

    // A picked picture is cropped ("裁剪头像"), uploaded, then stored with
    // PUT /user/me; the failures show their texts.
    void avatarChange_data() {
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<QByteArray>("putBody"); // scripted answer of the PUT, empty: the real one
        QTest::addColumn<QString>("bar");
        QTest::newRow("stored") << 200 << QByteArray() << "";
        QTest::newRow("upload fails") << 500 << QByteArray() << "上传头像失败";
        QTest::newRow("update refused") << 200 << QByteArray(R"({"code":400,"message":"头像地址无效"})") << "头像地址无效";
    }
    void avatarChange() {
        QFETCH(int, uploadStatus);
        QFETCH(QByteArray, putBody);
        QFETCH(QString, bar);
        ProfileRig r;
        QVERIFY(r.openProfile());
        const QString source = writeAvatarSource();
        pickFromLibrary(source);
        // 200 stands for the real upload, so only another status is scripted. Scripts must be in
        // place before the picture is chosen, because the requests follow without a further stop.
        if (uploadStatus != 200) r.server().failNext("POST", QStringLiteral("/upload/avatar"), uploadStatus);
        if (!putBody.isEmpty()) r.server().failNext("PUT", QStringLiteral("/user/me"), 400, putBody);
        // Forgets what starting and opening the panel have sent, so that puts() and apiOrder()
        // speak of the avatar change alone.
        r.server().clearRequests();
        (void)r.profile()->_changeAvatar();
        r.settle();
        // The buttons of the sheet are told apart by the number in their object name: 1 picks from
        // the library, 2 deletes the picture.
        auto *choice = r.nav->findChild<QPushButton *>(QStringLiteral("profileAvatarChoice1")); // 相册
        QVERIFY(choice);
        choice->click();
        // The choice sheet has to be gone before the crop dialog is looked for.
        QVERIFY(r.noModal());
        AvatarCropDialog *crop = nullptr;
        // The dialog appears before its picture is ready, so both are waited for; the size checked
        // below means nothing until isLoaded(). The pointer is set inside the condition and kept
        // for the steps after it.
        QVERIFY(r.waitAdvancing([&] { return (crop = r.named<AvatarCropDialog>("avatarCropDialog")) && crop->isLoaded(); }));
        QCOMPARE(crop->title(), QStringLiteral("裁剪头像"));
        QCOMPARE(crop->cropView()->image().size(), QSize(1200, 900)); // the picked picture, made to fit 1200 px
        crop->saveButton()->click();
        const QStringList order = {QStringLiteral("/upload/avatar"), QStringLiteral("/user/me")};
        if (uploadStatus != 200) {
            QVERIFY(r.waitAdvancing([&] { return r.bar() == bar; }));
            // The profile must not be told about a picture that was never stored, so a failed
            // upload ends the sequence before the PUT.
            QCOMPARE(r.apiOrder(order), QStringList({"POST /upload/avatar"}));
        } else {
            // The request is counted when it arrives, while the page is busy until it has handled
            // the answer. Both conditions together mark the end of the change.
            QVERIFY(r.waitAdvancing([&] { return r.puts() == 1 && !r.profile()->isBusy(); }));
            QCOMPARE(r.apiOrder(order), QStringList({"POST /upload/avatar", "PUT /user/me"}));
            const Json sent = r.lastBody(QStringLiteral("/user/me"), "PUT");
            // The avatar goes alone, so a name or bio that is being edited in the fields is not
            // saved along with it.
            QCOMPARE(sent.size(), size_t(1));
            QVERIFY(QString::fromStdString(sent["avatar"].get<std::string>()).contains(QLatin1String("/uploads/")));
            if (bar.isEmpty()) {
                QVERIFY(r.waitFor([&] { return r.auth().state().user->avatar.value_or(QString()).contains(QLatin1String("/uploads/")); }));
            } else {
                QVERIFY(r.waitFor([&] { return r.bar() == bar; }));
                // The upload itself worked in this row, but the refused update must leave the
                // signed-in user's avatar as it was.
                QVERIFY(!r.auth().state().user->avatar.value_or(QString()).contains(QLatin1String("/uploads/")));
            }
        }
        // The busy state has to end on the failing ways too, not just after a stored picture.
        QVERIFY(!r.profile()->isBusy());
        QFile::remove(source);
    }

    // Deleting sends the empty avatar, also without one; "头像已删除" on success.
    void avatarDelete() {
        ProfileRig r;
        QVERIFY(r.openProfile());
        // States the starting point, that alice has no picture, as an absent or an empty value.
        // The delete choice is offered and sends its request regardless.
        QVERIFY(!r.auth().state().user->avatar || r.auth().state().user->avatar->isEmpty());
        (void)r.profile()->_changeAvatar();
        r.settle();
        r.nav->findChild<QPushButton *>(QStringLiteral("profileAvatarChoice2"))->click(); // 删除照片
        QVERIFY(r.waitAdvancing([&] { return r.puts() == 1; }));
        // Removal is told to the server by an empty string, and no other field goes with it.
        QCOMPARE(r.lastBody(QStringLiteral("/user/me"), "PUT"), Json({{"avatar", ""}}));
        QVERIFY(r.waitFor([&] { return r.bar() == QStringLiteral("头像已删除"); }));
    }

    // Pages closed while their request is out: nothing is touched afterwards,
    // and an avatar update already under way still reaches the profile.
    void closedDuringPendingRequest_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("profile save") << "save";
        QTest::newRow("username check") << "check";
        QTest::newRow("avatar delete") << "delete";
        QTest::newRow("personalization save") << "personalization";
        QTest::newRow("blocked users load") << "blocked";
    }
    void closedDuringPendingRequest() {
        QFETCH(QString, which);
        ProfileRig r;
        QVERIFY(r.openProfile());
        ProfilePage *p = r.profile();
        if (which == QLatin1String("save")) {
            r.server().delayNext("PUT", QStringLiteral("/user/me"), 300);
            // Nothing was edited, so the save goes straight to the PUT without a check or a
            // dialog.
            p->saveButton()->click();
        } else if (which == QLatin1String("check")) {
            r.server().delayNext("POST", QStringLiteral("/user/check-username"), 300);
            r.type(p->usernameField(), QStringLiteral("alice_new"));
            // Sends the check but doesn't wait for it: the page has to close while the answer is
            // held back.
            r.rig.sched->advance(profile_edit::kUsernameCheckDelayMs);
        } else if (which == QLatin1String("delete")) {
            r.server().delayNext("PUT", QStringLiteral("/user/me"), 300);
            (void)p->_deleteAvatar();
        } else if (which == QLatin1String("personalization")) {
            p->_openPersonalization();
            r.settle();
            auto *page = r.named<PersonalizationPage>("personalizationPage");
            QVERIFY(page);
            r.server().delayNext("PUT", QStringLiteral("/user/me"), 300);
            page->saveButton()->click();
            // Makes sure the save has begun before the page is popped; otherwise the row would
            // test closing an idle page.
            QVERIFY(page->isSaving());
            ui::Navigator::of(page)->pop();
        } else {
            // The page loads its list without being asked, so the delay has to be set before it is
            // created.
            r.server().delayNext("GET", QStringLiteral("/user/blocked"), 300);
            auto *nav = ui::Navigator::of(p);
            (void)nav->push(new BlockedUsersPage(r.c()), ui::PageKind::none);
            r.settle();
            nav->pop();
        }
        r.settle();
        desktop::closePanel(r.c());
        QVERIFY(r.waitAdvancing([&] { return !r.profile() && !r.named<QWidget>("personalizationPage"); }));
        // Closed pages are removed by deferred deletion. Forcing that now has them really
        // destroyed before the late answer comes in, so code that still reached for a page would
        // hit a dead object here and not merely a hidden one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Names the request that was left open: the check and the blocked list have their own
        // paths, and the other three rows all write to /user/me.
        const QString path = which == QLatin1String("check") ? QStringLiteral("/user/check-username")
                           : which == QLatin1String("blocked") ? QStringLiteral("/user/blocked")
                                                               : QStringLiteral("/user/me");
        // Waits until the held back request has been answered; the status is 0 until then.
        QVERIFY(r.waitAdvancing([&] {
            const auto all = r.server().requests(path);
            return !all.isEmpty() && all.last().status != 0;
        }));
        r.rig.sched->advance(100);
        r.settle();
        // The delete belongs to the account and not to the page, so its result must arrive after
        // the page is gone. The comparison needs an avatar that is present and empty; an absent
        // optional does not equal an empty string.
        if (which == QLatin1String("delete")) QVERIFY(r.waitFor([&] { return r.auth().state().user->avatar == QString(); }));
        // No failure text may turn up for a page that is closed. The one message allowed is that
        // of the delete, which did succeed.
        QVERIFY(r.bar().isEmpty() || r.bar() == QStringLiteral("头像已删除"));
    }

    // The picks start from the user's string; saving sends both tokens and
    // closes the page; a refusal keeps it with the Part's prefix.
    void personalization_data() {
        QTest::addColumn<QByteArray>("putBody");
        QTest::addColumn<QString>("bar");
        QTest::newRow("saved") << QByteArray() << "";
        QTest::newRow("refused") << QByteArray(R"({"code":400,"message":"颜色无效"})") << "保存失败: Exception: 颜色无效";
    }
    void personalization() {
        QFETCH(QByteArray, putBody);
        QFETCH(QString, bar);
        ProfileRig r;
        QVERIFY(r.start([](PrivacyRig &s) {
            // Only the name colour is stored, with no background part, to see how the page reads
            // an incomplete string.
            s.server().store().user(s.rig.alice.id)->nicknameColor = QStringLiteral("name:5");
            // The store was changed behind the client's back, so the user is fetched again before
            // the page reads the colour from the signed-in state.
            QCoro::waitFor(s.c().read(authServiceProvider)->getCurrentUser());
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsProfile));
        r.tap(r.named<QWidget>("profileYourColor"));
        auto *page = r.named<PersonalizationPage>("personalizationPage");
        QVERIFY(page);
        // The missing background reads as pick 0, and "name:5" gives 5.
        QCOMPARE(page->picks(), (user_style::Picks{0, 5}));
        QCOMPARE(page->backgroundGrid()->selected(), 0);
        QCOMPARE(page->nameColorGrid()->selected(), 5);
        // A grid is one widget with its swatches at computed places, so the tap goes to the middle
        // of the rectangle the grid reports for that swatch.
        r.tap(page->backgroundGrid(), page->backgroundGrid()->swatchRect(3).center());
        r.tap(page->nameColorGrid(), page->nameColorGrid()->swatchRect(10).center());
        QCOMPARE(page->picks(), (user_style::Picks{3, 10}));
        // The preview follows the pick at once, before anything is saved.
        QCOMPARE(page->preview()->nameColor(), QColor(0xEC, 0x8B, 0x5E));
        QCOMPARE(r.puts(), 0); // nothing before "保存"
        if (!putBody.isEmpty()) r.server().failNext("PUT", QStringLiteral("/user/me"), 400, putBody);
        page->saveButton()->click();
        QVERIFY(page->isSaving());
        QVERIFY(r.waitFor([&] { return r.puts() == 1; }));
        // Both picks travel in one string, background first: swatch 3 and swatch 10 become
        // "bg:3,name:10". No other field of the profile is sent.
        QCOMPARE(r.lastBody(QStringLiteral("/user/me"), "PUT"), Json({{"nickname_color", "bg:3,name:10"}}));
        if (bar.isEmpty()) {
            QVERIFY(r.waitAdvancing([&] { return !r.named<QWidget>("personalizationPage"); }));
            QCOMPARE(r.auth().state().user->nicknameColor, std::optional<QString>("bg:3,name:10"));
        } else {
            QVERIFY(r.waitFor([&] { return r.bar() == bar; }));
            QVERIFY(!page->isSaving());
            // After a refusal the picks are still those just made, so the user can try again
            // without choosing anew.
            QCOMPARE(page->picks(), (user_style::Picks{3, 10}));
        }
    }

    // From the privacy page: the list, a confirmed unblock (every entry of
    // that user goes), a cancelled one, and the empty state.
    void blockedUsers() {
        ProfileRig r;
        // The block is entered on the server while the rig starts, so the privacy page finds it
        // when it loads its count.
        QVERIFY(r.start([](PrivacyRig &s) { s.server().blockUser(s.rig.alice.id, s.rig.bob.id); }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsPrivacy));
        QVERIFY(r.waitFor([&] { return !r.privacy()->blockedCountLoading(); }));
        r.tap(r.privacy()->row(QStringLiteral("blocked_users")));
        auto *page = r.named<BlockedUsersPage>("blockedUsersPage");
        QVERIFY(page);
        QVERIFY(r.waitAdvancing([&] { return !page->isLoading(); }));
        QCOMPARE(page->users().size(), 1);
        // The entry is identified by bob's uuid and not by his numeric id; the same value appears
        // in the path of the DELETE below.
        QCOMPARE(page->users()[0].userId, r.rig.bob.uuid);
        QVERIFY(page->list()->isVisible());
        BlockedUsersList *list = page->list();
        r.tap(list, list->unblockRect(0).center());
        QVERIFY(r.confirmTexts().contains(QStringLiteral("确定要解除对 \"Bob\" 的屏蔽吗？")));
        QVERIFY(r.answer(false));
        // "{id}" matches the route with whatever id is in it, so the count covers any unblock
        // request. The path actually sent is compared further down.
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/blocked/{id}"), "DELETE"), 0);
        // The cancelled dialog changed nothing, so the same row is still at index 0 and can be
        // tapped again.
        r.tap(list, list->unblockRect(0).center());
        QVERIFY(r.answer(true));
        QVERIFY(r.waitFor([&] { return page->users().isEmpty(); }));
        QCOMPARE(r.server().lastRequest(QStringLiteral("/user/blocked/{id}"), "DELETE")->apiPath,
                 QStringLiteral("/user/blocked/") + r.rig.bob.uuid);
        QCOMPARE(r.bar(), QStringLiteral("已解除对 \"Bob\" 的屏蔽"));
        QVERIFY(page->emptyState()->isVisible());
    }

    // Entries carrying only blocked_user_id are unblocked by that id; two
    // entries of one user both go; a refusal keeps the rows with its text.
    void blockedUsersFromScriptedList_data() {
        QTest::addColumn<QByteArray>("deleteBody");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("bar");
        // Three entries are listed and two of them are user 42, so one unblock leaves one row. A
        // refusal leaves all three.
        QTest::newRow("unblocked") << QByteArray() << 1 << "已解除对 \"zed\" 的屏蔽";
        QTest::newRow("refused") << QByteArray(R"({"code":403,"message":"不允许"})") << 3 << "不允许";
    }
    void blockedUsersFromScriptedList() {
        QFETCH(QByteArray, deleteBody);
        QFETCH(int, left);
        QFETCH(QString, bar);
        ProfileRig r;
        QVERIFY(r.start());
        // The first two entries are the same user written in different ways: the number 42 as
        // blocked_user_id, and the text "42" as user_id. The page has to see them as equal. The
        // "id" values 1 to 3 number the entries and are not users.
        const QByteArray list = test::privacyOkBody(Json{{"list", Json::array({
            Json{{"id", 1}, {"blocked_user_id", 42}, {"username", "zed"}},
            Json{{"id", 2}, {"user_id", "42"}, {"username", "zed"}, {"nickname", "zed"}},
            Json{{"id", 3}, {"user_id", 43}, {"username", "amy"}, {"nickname", "Amy"}},
        })}});
        // failNext() is used here just to script an answer; with status 200 it delivers the list
        // as a success.
        r.server().failNext("GET", QStringLiteral("/user/blocked"), 200, list);
        r.server().failNext("DELETE", QStringLiteral("/user/blocked/{id}"), deleteBody.isEmpty() ? 200 : 403,
                            deleteBody.isEmpty() ? test::privacyOkBody(Json()) : deleteBody);
        QVERIFY(r.openPanel(DesktopPanelType::settingsProfile));
        auto *nav = ui::Navigator::of(r.profile());
        (void)nav->push(new BlockedUsersPage(r.c()), ui::PageKind::none);
        auto *page = r.named<BlockedUsersPage>("blockedUsersPage");
        QVERIFY(r.waitAdvancing([&] { return !page->isLoading(); }));
        QCOMPARE(page->users().size(), 3);
        // The first entry has no nickname, so the user name takes its place, also in the texts of
        // the dialog and the bar.
        QCOMPARE(page->users()[0].nickname, QStringLiteral("zed"));
        r.tap(page->list(), page->list()->unblockRect(0).center());
        QVERIFY(r.answer(true));
        QVERIFY(r.waitFor([&] { return r.bar() == bar; }));
        // Sent with the user's id 42, not with the entry's own id 1.
        QCOMPARE(r.server().lastRequest(QStringLiteral("/user/blocked/{id}"), "DELETE")->apiPath,
                 QStringLiteral("/user/blocked/42"));
        QCOMPARE(page->users().size(), left);
    }

    // The recent list: defaults when absent, a stored 30 shown whole and cut
    // to the 20 newest on the first tap, move to front; the switch persists.
    void stickers_data() {
        QTest::addColumn<int>("stored"); // -1: none
        QTest::addColumn<int>("tapIndex");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("kept");
        QTest::newRow("defaults") << -1 << 3 << 12 << 12;
        // The tap at index 25 is beyond the 20 that are kept. It shows that the tapped entry is
        // moved to the front before the list is cut, and so survives.
        QTest::newRow("thirty from the panel") << 30 << 25 << 30 << 20;
        QTest::newRow("front stays front") << 5 << 0 << 5 << 5;
    }
    void stickers() {
        QFETCH(int, stored);
        QFETCH(int, tapIndex);
        QFETCH(int, shown);
        QFETCH(int, kept);
        ProfileRig r;
        QStringList storedList;
        // Each index gives a different character, counted up from U+2600, so that counting the
        // tapped one later can only find it twice if it was really doubled. With -1 the loop
        // doesn't run and nothing is stored.
        for (int i = 0; i < stored; ++i) storedList << QString(QChar(0x2600 + i));
        QVERIFY(r.start([&](PrivacyRig &) {
            if (stored >= 0) Preferences::instance().setStringList(QStringLiteral("recent_emojis"), storedList);
        }));
        QVERIFY(r.openPanel(DesktopPanelType::settingsStickers));
        auto *page = r.named<StickersPage>("stickersPage");
        QVERIFY(page);
        QCOMPARE(page->recent().size(), shown);
        if (stored < 0) QCOMPARE(page->recent(), StickersPage::defaultRecent());
        QVERIFY(page->suggestions());
        // Read before the tap, because the tap reorders the list and the index would then point at
        // another entry.
        const QString tapped = page->recent()[tapIndex];
        r.tap(page->grid(), page->grid()->cellRect(tapIndex).center());
        const QStringList saved = Preferences::instance().getStringList(QStringLiteral("recent_emojis")).value_or(QStringList());
        // With 30 stored, the tapped one goes to the front, the 19 first of the others follow, and
        // the rest are dropped. The rows with 12 and 5 stay below the limit and keep their size.
        QCOMPARE(saved.size(), kept);
        QCOMPARE(saved.first(), tapped);
        QCOMPARE(saved.count(tapped), 1);
        // The tap on an emoji stores the switch as well, with its current value, although the
        // switch was not touched.
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("emoji_suggestions")), std::optional<bool>(true));
        r.tap(page->suggestionsRow());
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("emoji_suggestions")), std::optional<bool>(false));
        desktop::closePanel(r.c());
        // The old page must be gone before the panel is opened again, or the lookup by name could
        // find it and the test would not see a fresh read of the store.
        QVERIFY(r.waitAdvancing([&] { return !r.named<StickersPage>("stickersPage"); }));
        desktop::openPanel(r.c(), {DesktopPanelType::settingsStickers, QStringLiteral("settings_stickers")});
        r.settle();
        QVERIFY(r.waitFor([&] { auto *again = r.named<StickersPage>("stickersPage"); return again && !again->suggestions(); }));
    }

    // An open page follows a language change at once, without being opened
    // again; what was typed stays.
    void followsLanguageChange_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("widget"); // the object whose text is checked
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        using L = i18n::AppLanguage;
        const std::tuple<const char *, const char *, const char *> texts[] = {
            {"profile", "profileSetPhoto", "set_new_photo"},
            {"profile", "desktopSettingsPanel", "profile"},
            {"personalization", "personalizationSave", "save"},
            {"blocked_users", "blockedUsersEmpty_no_blocked_users", "no_blocked_users"},
            {"blocked_users", "blockedUsersTopBar", "blocked_users"},
            {"stickers", "stickersRecentTitle", "recently_used"},
            {"notifications", "notificationSwitch_private_messages", "private_messages"},
            {"privacy", "privacyRow_online_status", "online_status"},
            {"data", "storageRow_clear_cache", "clear_cache"},
            {"chat_settings", "chatSettingsSwitch_message_preview", "message_preview"},
            {"devices", "devicesScanRow", "scan_qr_code"},
            {"faq", "faqSearch", "search_question"},
        };
        // A round through the three languages: each is left once and entered once. With 12 texts
        // this makes 36 rows.
        const std::pair<L::Value, L::Value> changes[] = {{L::zhCN, L::zhTW}, {L::zhTW, L::en}, {L::en, L::zhCN}};
        for (const auto &[page, widget, key] : texts)
            for (const auto &[from, to] : changes)
                QTest::addRow("%s %s -> %s", widget, qPrintable(L(from).code()), qPrintable(L(to).code()))
                    << QString::fromLatin1(page) << QString::fromLatin1(widget) << QString::fromLatin1(key) << int(from)
                    << int(to);
    }
    void followsLanguageChange() {
        QFETCH(QString, page);
        QFETCH(QString, widget);
        QFETCH(QString, key);
        QFETCH(int, from);
        QFETCH(int, to);
        const i18n::AppLanguage before(static_cast<i18n::AppLanguage::Value>(from));
        const i18n::AppLanguage after(static_cast<i18n::AppLanguage::Value>(to));
        ProfileRig r;
        QVERIFY(r.start());
        r.setLanguage(before);
        QVERIFY(r.openPage(page));
        // The settings views have no meta-object of their own: told apart by name.
        const auto shown = [&]() -> QString {
            // Looked up on each call, so the check also holds if a page replaces the widget when
            // the language changes.
            QWidget *w = r.named<QWidget>(qPrintable(widget));
            if (!w) return QStringLiteral("(missing)");
            if (auto *label = qobject_cast<QLabel *>(w)) return label->text();
            if (auto *button = qobject_cast<QAbstractButton *>(w)) return button->text();
            // The search field is empty; its translated text is the placeholder.
            if (auto *field = qobject_cast<QLineEdit *>(w)) return field->placeholderText();
            // These casts are unchecked and trust the object name alone: "Switch_" for a switch
            // row, "Row" for a list row, and a top bar for what is left over. A widget added to
            // the table must fit this naming, or it needs a branch of its own.
            if (widget.contains(QLatin1String("Switch_"))) return static_cast<SettingsSwitchRow *>(w)->title();
            if (widget.contains(QLatin1String("Row"))) return static_cast<SettingsListRow *>(w)->title();
            if (widget == QLatin1String("desktopSettingsPanel")) return static_cast<DesktopSettingsPanel *>(w)->title();
            return static_cast<PageTopBar *>(w)->title();
        };
        // Section titles are upper-cased (only English changes).
        const bool upper = widget == QLatin1String("stickersRecentTitle");
        const auto expected = [&](i18n::AppLanguage in) {
            // Takes the text from the translations for the given language directly, without going
            // through the language that is currently set.
            const QString text = i18n::AppLocalizations(in).get(key);
            return upper ? text.toUpper() : text;
        };
        QCOMPARE(shown(), expected(before));
        // Only the profile page has a field to type into here; for the other pages the pointer
        // stays null and both checks on the typed text are skipped.
        QLineEdit *name = page == QLatin1String("profile") ? r.named<QLineEdit>("profileName") : nullptr;
        if (name) r.type(name, QStringLiteral("Typed"));

        r.setLanguage(after);
        QCOMPARE(shown(), expected(after));
        if (name) QCOMPARE(name->text(), QStringLiteral("Typed"));
        // The other tests compare with Simplified Chinese literals, so that language is put back.
        r.setLanguage(i18n::AppLanguage::zhCN);
    }

    // Outside Simplified Chinese no fixed text of a settings page, or of a
    // sheet or dialog it opens, is in another language (no Chinese in
    // English, no Simplified-only forms in Traditional Chinese): with the
    // page opened in the language, and after a live change from Simplified
    // Chinese.
    void noChineseOutsideSimplified_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("view");   // the object whose texts are read
        QTest::addColumn<QString>("opened"); // a sheet or dialog opened over the page; "" none
        test::addLanguageColumns();
        const std::tuple<const char *, const char *, const char *> views[] = {
            {"privacy", "privacySettingsPage", ""},
            {"privacy", "selectionSheet", "visibility"},
            {"privacy", "selectionSheet", "auto_lock"},
            {"privacy", "selectionSheet", "auto_delete"},
            {"privacy", "confirmDialog", "terminate"},
            {"faq", "faqPage", ""},
            {"faq", "faqAnswerSheet", "answer"},
            {"faq", "faqSupportSheet", "support"},
            {"devices", "devicesPage", ""},
            {"profile", "profilePage", ""},
            {"personalization", "personalizationPage", ""},
            {"blocked_users", "blockedUsersPage", ""},
            {"stickers", "stickersPage", ""},
            {"notifications", "notificationSettingsPage", ""},
            {"data", "dataStoragePage", ""},
            {"chat_settings", "chatSettingsPage", ""},
        };
        for (const auto &[page, view, opened] : views) {
            // The names are copied through initialised captures because C++17 doesn't let a lambda
            // capture structured bindings themselves. The function writes the first three columns
            // of a row, and the language columns are added by the shared helper.
            const auto lead = [page = page, view = view, opened = opened](QTestData &row) {
                row << QString::fromLatin1(page) << QString::fromLatin1(view) << QString::fromLatin1(opened);
            };
            // Tests the first character of "opened": an empty one gives a name such as "faq page",
            // a set one "faq answer".
            test::addLanguageRows(QByteArray(page) + ' ' + (*opened ? opened : "page"), lead);
        }
    }
    void noChineseOutsideSimplified() {
        QFETCH(QString, page);
        QFETCH(QString, view);
        QFETCH(QString, opened);
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        ProfileRig r;
        // One blocked user gives the blocked list a row, so its row texts are read and not just
        // the empty state.
        QVERIFY(r.start([](PrivacyRig &s) { s.server().blockUser(s.rig.alice.id, s.rig.bob.id); }));
        // A live row begins in Simplified Chinese and switches once the page is open. The other
        // rows have the language set before the page is built.
        r.setLanguage(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn);
        QVERIFY(r.openPage(page));
        // Switched before the sheet or dialog is opened, so this shows that a layer opened
        // afterwards uses the new language. openLayersFollowTheLanguage() covers the change under
        // an open one.
        if (live) r.setLanguage(shownIn);
        if (opened == QLatin1String("visibility")) r.privacy()->row(QStringLiteral("online_status"))->onTap();
        if (opened == QLatin1String("auto_lock")) r.privacy()->row(QStringLiteral("auto_lock"))->onTap();
        if (opened == QLatin1String("auto_delete")) r.privacy()->row(QStringLiteral("auto_delete_account"))->onTap();
        if (opened == QLatin1String("terminate")) (void)r.privacy()->_showTerminateConfirm();
        // Null on the other pages; only the rows with "answer" and "support" use it, and those
        // belong to the faq page.
        auto *faq = r.named<FAQPage>("faqPage");
        if (opened == QLatin1String("answer")) faq->_showAnswer(faqCategories(i18n::AppLocalizations(shownIn)).first().items.first());
        if (opened == QLatin1String("support")) faq->_contactSupport();
        r.settle();
        QWidget *shown = r.named<QWidget>(qPrintable(view));
        QVERIFY2(shown, qPrintable(view));
        const QStringList texts = test::shownTexts(shown);
        // With no texts found, the check for foreign ones would pass without having looked at
        // anything.
        QVERIFY(!texts.isEmpty());
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
        // The dialog is still waiting for an answer, so it is declined before the rig goes away;
        // no session is ended.
        if (opened == QLatin1String("terminate")) QVERIFY(r.answer(false));
        r.setLanguage(i18n::AppLanguage::zhCN);
    }

    // A sheet or dialog already open over a settings page says the language
    // it was opened in, and the new one when the language changes while it
    // is open: its title, message, options and buttons.
    void openLayersFollowTheLanguage_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("keys"); // texts it must show
        test::addLanguageColumns();
        // The keys are a sample of what a layer consists of, such as its title, options or
        // buttons. They prove the right words are there, while the check for foreign texts covers
        // the remaining ones.
        const std::tuple<const char *, const char *, const char *, QStringList> layers[] = {
            {"privacy", "selectionSheet", "visibility", {"privacy_everybody", "privacy_nobody"}},
            {"privacy", "selectionSheet", "auto_lock", {"auto_lock_time", "auto_lock_immediately"}},
            {"privacy", "selectionSheet", "auto_delete", {"auto_delete_time", "auto_delete_six_months"}},
            {"privacy", "confirmDialog", "terminate", {"terminate_other_sessions", "terminate", "cancel"}},
            {"notifications", "confirmDialog", "reset", {"reset_all_notification_settings", "reset", "cancel"}},
            {"data", "selectionSheet", "mobile", {"mobile_network", "no_download"}},
        };
        for (const auto &[page, view, opened, keys] : layers) {
            const auto lead = [page = page, view = view, opened = opened, keys = keys](QTestData &row) {
                row << QString::fromLatin1(page) << QString::fromLatin1(view) << QString::fromLatin1(opened) << keys;
            };
            test::addLanguageRows(QByteArray(page) + ' ' + opened, lead);
        }
    }
    void openLayersFollowTheLanguage() {
        QFETCH(QString, page);
        QFETCH(QString, view);
        QFETCH(QString, opened);
        QFETCH(QStringList, keys);
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        ProfileRig r;
        QVERIFY(r.start());
        // A live row opens both the page and the layer in Simplified Chinese and changes the
        // language only after the layer has been found.
        r.setLanguage(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn);
        QVERIFY(r.openPage(page));
        if (opened == QLatin1String("visibility")) r.privacy()->row(QStringLiteral("online_status"))->onTap();
        if (opened == QLatin1String("auto_lock")) r.privacy()->row(QStringLiteral("auto_lock"))->onTap();
        if (opened == QLatin1String("auto_delete")) r.privacy()->row(QStringLiteral("auto_delete_account"))->onTap();
        if (opened == QLatin1String("terminate")) (void)r.privacy()->_showTerminateConfirm();
        if (opened == QLatin1String("reset"))
            (void)r.named<NotificationSettingsPage>("notificationSettingsPage")->_showResetConfirm();
        if (opened == QLatin1String("mobile"))
            r.named<DataStoragePage>("dataStoragePage")->row(QStringLiteral("when_using_mobile"))->onTap();
        r.settle();
        QWidget *shown = r.named<QWidget>(qPrintable(view));
        QVERIFY2(shown, qPrintable(view));
        if (live) r.setLanguage(shownIn);
        const QStringList texts = test::shownTexts(shown);
        const i18n::AppLocalizations words(shownIn);
        // Each expected text must equal a whole shown text, not just occur within one. On a miss
        // the message lists the key and all texts that were found.
        for (const QString &key : keys) QVERIFY2(texts.contains(words.get(key)), qPrintable(key + QLatin1String(": ") + texts.join(QLatin1String(" | "))));
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
        // One picture is enough as a sample: the visibility sheet switched from Simplified Chinese
        // to English while open.
        if (live && opened == QLatin1String("visibility") && shownIn.value() == i18n::AppLanguage::en) {
            r.rig.sched->advance(400); // the sheet fully risen
            r.settle();
            QVERIFY(r.nav->grab().save(test::artifactPath(QStringLiteral("i18n_open_sheet_switched_en"))));
        }
        if (view == QLatin1String("confirmDialog")) QVERIFY(r.answer(false));
        r.setLanguage(i18n::AppLanguage::zhCN);
    }

    // Each page on screen in both themes and the three languages (build/test-artifacts).
    void screenshots_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("language");
        // Six pages in each language, light and dark; the row names carry page, language code and
        // theme.
        for (const char *page : {"profile", "personalization", "blocked_users", "stickers", "privacy", "faq"})
            for (const auto v : i18n::AppLanguage::values()) {
                const QByteArray code = i18n::AppLanguage(v).code().toLatin1();
                QTest::addRow("%s_%s_light", page, code.constData()) << QString::fromLatin1(page) << false << int(v);
                QTest::addRow("%s_%s_dark", page, code.constData()) << QString::fromLatin1(page) << true << int(v);
            }
    }
    void screenshots() {
        QFETCH(QString, page);
        QFETCH(bool, dark);
        QFETCH(int, language);
        // Applied before the rig is built, so the widgets are created in the theme that is to be
        // shown.
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        ProfileRig r;
        QVERIFY(r.start([](PrivacyRig &s) { s.server().blockUser(s.rig.alice.id, s.rig.bob.id); }));
        r.setLanguage(shownIn);
        QVERIFY(r.openPage(page));
        // The Simplified Chinese shots keep their earlier names.
        const QString suffix = shownIn.value() == i18n::AppLanguage::zhCN ? QString() : QLatin1Char('_') + shownIn.code();
        const QString name = page + (dark ? QStringLiteral("_page_dark") : QStringLiteral("_page_light")) + suffix;
        // Checks that a picture was saved, not what is on it; the pictures are there to be looked
        // at.
        QVERIFY(!test::saveGrab(r.nav.get(), name).isEmpty());
        r.setLanguage(i18n::AppLanguage::zhCN);
        theme::AppTheme::apply(theme::AppTheme::light());
    }
};

LIRUNE_TEST_MAIN(ProfileSettingsTest)
#include "profile_settings_test.moc"
