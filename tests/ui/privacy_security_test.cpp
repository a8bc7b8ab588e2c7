// The security flows of the privacy page: the app-lock passcode, the
// biometric switch, two-step verification and deleting the account; against
// the test backend with alice signed in and the privacy panel open.
#include "core/config/config_file.h"
#include "core/services/api/auth_service.h"
#include "core/services/storage/preferences.h"
#include "features/settings/pages/privacy_settings_page.h"
#include "features/settings/services/privacy_settings_service.h"
#include "features/settings/utils/security_rules.h"
#include "features/settings/widgets/security_form_dialog.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "test_main.h"
#include "ui/privacy_rig.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

using namespace lirune;
using test::PrivacyRig;
using platform::BiometricOutcome;

namespace {

// Adds the form dialog, which the passcode, two-step and delete flows share, and direct reads of
// stored preferences.
struct SecurityRig : PrivacyRig {
    PrivacySettingsPage *open() {
        if (!openPanel(DesktopPanelType::settingsPrivacy)) return nullptr;
        return privacy();
    }
    // Null once the dialog is gone, so it also serves as the test for "no dialog opened".
    SecurityFormDialog *form() { return named<SecurityFormDialog>("securityFormDialog"); }
    // Fills from the first field on and replaces what was there; fields beyond the list keep their
    // text.
    void fill(const QStringList &texts) {
        for (int i = 0; i < texts.size(); ++i) form()->field(i)->setText(texts[i]);
    }
    // The number is the position in buttonTexts(). With two buttons 0 cancels and 1 confirms; when
    // a passcode can be removed, 1 removes it and 2 confirms.
    void press(int button) {
        form()->press(button);
        settle();
    }
    // Reads under the account that is current at the time of the call; no value means the key is
    // not stored.
    std::optional<QString> pref(const char *key) { return Preferences::instance().getString(QString::fromLatin1(key)); }
};

} // namespace

// Each test drives one flow from the tap on its row to what is left behind: the message, the
// switch, the stored preferences and the requests on the server. Preferences is one object for the
// whole process, so the tests that switch its account end by switching it again. Verifiers are
// derived on another thread, so their results are waited for and never read straight after the
// button press.
class PrivacySecurityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }

    // Wrong passcodes keep the dialog open with their message and store
    // nothing; six digits twice store a verifier (never the passcode).
    void passcode_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("six letters") << "abcdef" << "abcdef" << "请输入6位数字密码";
        QTest::newRow("five digits") << "12345" << "12345" << "请输入6位数字密码";
        QTest::newRow("mismatch") << "123456" << "654321" << "两次密码不一致";
        // The test body recognises this row by its tag, so renaming it would turn its expectations
        // round. The leading zero shows that the passcode is kept as text: read as a number,
        // 024680 would lose it.
        QTest::newRow("accepted") << "024680" << "024680" << "已设置锁定密码";
    }
    void passcode() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        SecurityRig r;
        QVERIFY(r.start());
        PrivacySettingsPage *page = r.open();
        QVERIFY(page);
        r.tap(page->row(QStringLiteral("app_lock_password")));
        QVERIFY(r.form());
        QCOMPARE(r.form()->title(), QStringLiteral("设置应用锁定密码"));
        QCOMPARE(r.form()->buttonTexts(), (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
        // A seventh character cannot be typed.
        QTest::keyClicks(r.form()->field(0), QStringLiteral("1234567"));
        // Of "1234567" the last digit is dropped.
        QCOMPARE(r.form()->fieldText(0), QStringLiteral("123456"));
        // Replaces the digits typed above, so each row starts from its own two texts.
        r.fill({first, second});
        r.press(1);
        const bool accepted = QTest::currentDataTag() == QLatin1String("accepted");
        // An accepted passcode is recorded once its verifier has been derived.
        QVERIFY(r.waitFor([&] { return !r.bar().isEmpty(); }));
        QCOMPARE(r.bar(), message);
        // For a refused passcode noModal() runs through all its steps and returns false, which
        // shows that the dialog really stays and is not just slow to close.
        QCOMPARE(r.noModal(), accepted);
        const std::optional<QString> verifier = r.pref("app_lock_passcode_hash");
        QCOMPARE(verifier.has_value(), accepted);
        // Storing a passcode is what turns the lock on, so flag and verifier have to appear
        // together or not at all.
        QCOMPARE(r.c().read(privacySettingsProvider)->state().appLockEnabled, accepted);
        if (!accepted) return;
        QVERIFY(!verifier->contains(first));
        // The verifier differs from the passcode but can still confirm it, so it is tested by
        // matching and not by comparing texts.
        QVERIFY(security_rules::verifierMatches(*verifier, first));
        QCOMPARE(page->row(QStringLiteral("app_lock_password"))->value(), std::optional<QString>(QStringLiteral("已设置")));
        // Nor does the stored preferences file hold the passcode itself.
        QFile stored(Preferences::instance().filePath());
        // The file may not have been written yet. Then there is nothing to search and both checks
        // pass; if it exists, it has to open.
        QVERIFY(!stored.exists() || stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.isOpen() || !stored.readAll().contains(first.toUtf8()));
    }

    // The verifier is derived away from the window's thread; closing the
    // panel meanwhile still records the passcode (only the message is gone
    // with the page).
    void passcodeRecordedAfterPanelCloses() {
        SecurityRig r;
        QVERIFY(r.start());
        // Turns null when the page is deleted, which is how the test knows that the page is really
        // gone.
        QPointer<PrivacySettingsPage> page = r.open();
        QVERIFY(page);
        r.tap(page->row(QStringLiteral("app_lock_password")));
        r.fill({QStringLiteral("135790"), QStringLiteral("135790")});
        r.press(1);
        // The dialog closes without waiting for the derivation, which leaves room for closing the
        // panel in between.
        QVERIFY(r.noModal());
        desktop::closePanel(r.c());
        r.settle();
        // Closing the panel leaves the page to be deleted later; without this the pointer would
        // still be set at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page);
        // The state is watched here, not the message bar, because the page that would show the
        // message no longer exists.
        QVERIFY(r.waitFor([&] { return r.c().read(privacySettingsProvider)->state().appLockEnabled; }));
        const std::optional<QString> verifier = r.pref("app_lock_passcode_hash");
        QVERIFY(verifier && security_rules::verifierMatches(*verifier, QStringLiteral("135790")));
        QCOMPARE(r.bar(), QString());
    }

    // A passcode whose verifier is still being derived when another account
    // takes over is recorded for nobody, never as the next account's.
    void passcodeNotRecordedForTheNextAccount() {
        SecurityRig r;
        QVERIFY(r.start());
        PrivacySettingsPage *page = r.open();
        r.tap(page->row(QStringLiteral("app_lock_password")));
        r.fill({QStringLiteral("135790"), QStringLiteral("135790")});
        // Pressed on the form directly: the rig's press() also settles, and that could let the
        // result in before the account is switched.
        r.form()->press(1);
        Preferences &prefs = Preferences::instance();
        const QString alice = prefs.account();
        // Now the derivation started for alice ends while another account is current.
        prefs.setAccount(QStringLiteral("uuid-of-the-next-account"));
        QVERIFY(r.noModal());
        // The end of the work in the pool does not mean its result has been handled: that happens
        // on this thread, in the settle rounds that follow. Without those rounds the checks could
        // pass merely because nothing had run yet.
        QThreadPool::globalInstance()->waitForDone(); // the derivation has ended
        for (int i = 0; i < 5; ++i) r.settle();
        // Looked up with the new account still current, which is where a late write would go.
        QVERIFY(!prefs.containsKey(QStringLiteral("app_lock_passcode_hash")));
        QVERIFY(!prefs.containsKey(QStringLiteral("privacy_app_lock")));
        prefs.setAccount(alice);
    }

    // With a passcode set the dialog changes it or removes it.
    void passcodeChangeAndRemove() {
        SecurityRig r;
        // Stored before the home is built, so the page starts with a passcode already in place and
        // offers the dialog with the remove button.
        QVERIFY(r.start([](PrivacyRig &) {
            Preferences::instance().setBool(QStringLiteral("privacy_app_lock"), true);
            Preferences::instance().setString(QStringLiteral("app_lock_passcode_hash"),
                                              security_rules::makeVerifier(QStringLiteral("111111")));
        }));
        PrivacySettingsPage *page = r.open();
        r.tap(page->row(QStringLiteral("app_lock_password")));
        QCOMPARE(r.form()->title(), QStringLiteral("修改锁定密码"));
        QCOMPARE(r.form()->buttonTexts(),
                 (QStringList{QStringLiteral("取消"), QStringLiteral("移除密码"), QStringLiteral("确定")}));
        r.fill({QStringLiteral("222222"), QStringLiteral("222222")});
        // Position 2, since the remove button has moved the confirm button one place on.
        r.press(2);
        QVERIFY(r.noModal());
        QVERIFY(r.waitFor([&] { return r.bar() == QStringLiteral("已设置锁定密码"); }));
        // The new passcode takes the place of "111111" without the old one being asked for.
        QVERIFY(security_rules::verifierMatches(*r.pref("app_lock_passcode_hash"), QStringLiteral("222222")));
        // The wait after the removal ends at the first text in the bar, so the text of the change
        // has to be cleared first.
        ui::MessageBar::clear(r.nav.get());
        r.tap(page->row(QStringLiteral("app_lock_password")));
        // Removes the passcode with both fields left empty.
        r.press(1);
        QVERIFY(r.noModal());
        QVERIFY(r.waitFor([&] { return r.bar() == QStringLiteral("已移除锁定密码") || !r.bar().isEmpty(); }));
        QVERIFY(!r.pref("app_lock_passcode_hash"));
        QCOMPARE(page->row(QStringLiteral("app_lock_password"))->value(), std::optional<QString>(QStringLiteral("未设置")));
        // Cancel changes nothing.
        r.tap(page->row(QStringLiteral("app_lock_password")));
        r.press(0);
        QVERIFY(r.noModal());
        // Still off after the removal, so opening and cancelling the dialog has not turned the
        // lock on again.
        QVERIFY(!r.c().read(privacySettingsProvider)->state().appLockEnabled);
    }

    // The biometric row exists only with a reader; turning it on needs a
    // verification, turning it off does not.
    void biometricSwitch_data() {
        // The enum travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("message");
        QTest::newRow("verified") << int(BiometricOutcome::verified) << true << "已启用生物识别解锁";
        // A cancelled prompt is the user's own choice: the switch stays off and no message is
        // shown. An error stays off too, but says so.
        QTest::newRow("cancelled") << int(BiometricOutcome::notVerified) << false << "";
        QTest::newRow("failed") << int(BiometricOutcome::error) << false << "生物识别验证失败";
    }
    void biometricSwitch() {
        QFETCH(int, outcome);
        QFETCH(bool, enabled);
        QFETCH(QString, message);
        SecurityRig r;
        QVERIFY(r.start());
        // Set before the panel opens, as the page asks for a reader when it is built.
        r.biometrics->present = true;
        r.biometrics->outcome = BiometricOutcome(outcome);
        PrivacySettingsPage *page = r.open();
        // The answer about the reader comes through a coroutine, so the row may not be on show
        // right after the page opens.
        QVERIFY(r.waitFor([&] { return page->biometricsAvailable(); }));
        SettingsSwitchRow *row = page->switchRow(QStringLiteral("biometric_unlock"));
        QVERIFY(row->isVisibleTo(page));
        r.tap(row);
        // Exactly one prompt, with this text.
        QCOMPARE(r.biometrics->reasons, QStringList{QStringLiteral("验证身份以启用生物识别解锁")});
        QCOMPARE(row->value(), enabled);
        // An unset preference counts as off, so the failing rows pass whether false was written or
        // nothing at all.
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("privacy_biometric")).value_or(false), enabled);
        QCOMPARE(r.bar(), message);
        if (!enabled) return;
        ui::MessageBar::clear(r.nav.get());
        r.tap(row);
        QVERIFY(!row->value());
        QCOMPARE(r.bar(), QStringLiteral("已关闭生物识别解锁"));
        // Still the one prompt from turning it on.
        QCOMPARE(r.biometrics->reasons.size(), 1);
    }

    // Two-step on: the password's SHA-256 goes to the server with the hint
    // (empty when none, and then no hint is stored); only a verifier stays.
    void twoStepOn_data() {
        QTest::addColumn<QString>("hint");
        QTest::newRow("no hint") << "";
        QTest::newRow("hint") << "小狗的名字";
    }
    void twoStepOn() {
        QFETCH(QString, hint);
        SecurityRig r;
        QVERIFY(r.start());
        PrivacySettingsPage *page = r.open();
        SettingsSwitchRow *row = page->switchRow(QStringLiteral("two_step_verification"));
        r.tap(row);
        QCOMPARE(r.form()->title(), QStringLiteral("设置两步验证密码"));
        // Five characters, one short of the six needed; both entries agree, so the length is the
        // one thing wrong.
        r.fill({QStringLiteral("abc12"), QStringLiteral("abc12"), hint});
        r.press(1);
        QCOMPARE(r.bar(), QStringLiteral("密码至少6位"));
        QVERIFY(r.form());
        // Clears the refusal, so that the later check of the bar cannot read an old text.
        ui::MessageBar::clear(r.nav.get());
        r.fill({QStringLiteral("abc123"), QStringLiteral("abc123"), hint});
        r.press(1);
        // The dialog closes first; the request and the verifier follow, which is why the switch is
        // not on yet.
        QVERIFY(r.noModal());
        // While the verifier is derived the switch shows progress and a
        // second tap opens nothing.
        QVERIFY(row->isBusy());
        // A second dialog here could start the same change twice.
        r.tap(row);
        QVERIFY(!r.form());
        QVERIFY(r.waitFor([&] { return row->value(); }));
        QVERIFY(!row->isBusy());
        QCOMPARE(r.bar(), QStringLiteral("已开启两步验证"));
        // Neither the short password nor the tap during the work sent a request of its own.
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/two-step"), "POST"), 1);
        // The whole body is compared, so the password in clear or an extra key would fail it. The
        // hint key is present even when its text is empty.
        QCOMPARE(r.lastBody(QStringLiteral("/user/two-step"), "POST"),
                 Json({{"password_hash", security_rules::sha256Hex(QStringLiteral("abc123")).toStdString()},
                       {"hint", hint.toStdString()}}));
        const std::optional<QString> verifier = r.pref("two_step_password_hash");
        // Matched against the password itself, as the form took it.
        QVERIFY(verifier && security_rules::verifierMatches(*verifier, QStringLiteral("abc123")));
        QCOMPARE(r.pref("two_step_password_hint").has_value(), !hint.isEmpty());
        QVERIFY(Preferences::instance().getBool(QStringLiteral("privacy_two_step")).value_or(false));
    }

    // A refusal or no answer shows the server's message or the network text
    // and records nothing: the switch, the flag and any earlier verifier
    // stay as they were.
    void twoStepOnFails_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << true << "两步验证暂不可用";
        QTest::newRow("no answer") << false << "无法连接服务器，请检查网络";
    }
    void twoStepOnFails() {
        QFETCH(bool, refused);
        QFETCH(QString, message);
        SecurityRig r;
        QVERIFY(r.start([&](PrivacyRig &s) {
            // A marker and not a real verifier: the test needs nothing more than a text it can
            // recognise unchanged at the end.
            Preferences::instance().setString(QStringLiteral("two_step_password_hash"), QStringLiteral("earlier"));
            if (refused)
                s.server().failNext("POST", QStringLiteral("/user/two-step"), 400,
                                    QByteArray(R"({"code":400,"message":"两步验证暂不可用","data":null})"));
            else
                s.server().dropNext("POST", QStringLiteral("/user/two-step"), 100);
        }));
        PrivacySettingsPage *page = r.open();
        SettingsSwitchRow *row = page->switchRow(QStringLiteral("two_step_verification"));
        r.tap(row);
        // A hint is given so that the last check can show it was not stored either.
        r.fill({QStringLiteral("abc123"), QStringLiteral("abc123"), QStringLiteral("提示")});
        r.press(1);
        QVERIFY(r.noModal());
        // Without an answer the request is tried again on the fake clock, so time has to move
        // before the network text can appear.
        QVERIFY(r.waitAdvancing([&] { return !r.bar().isEmpty(); }));
        QCOMPARE(r.bar(), message);
        QVERIFY(!row->value());
        QVERIFY(!row->isBusy());
        QVERIFY(!Preferences::instance().getBool(QStringLiteral("privacy_two_step")).value_or(false));
        // The earlier text survives, so the new verifier is not written before the server has
        // agreed.
        QCOMPARE(r.pref("two_step_password_hash"), std::optional<QString>(QStringLiteral("earlier")));
        QVERIFY(!r.pref("two_step_password_hint"));
    }

    // Two-step off asks first, tells nobody, and keeps the stored verifier.
    void twoStepOff() {
        SecurityRig r;
        QVERIFY(r.start([](PrivacyRig &) {
            Preferences::instance().setBool(QStringLiteral("privacy_two_step"), true);
            // Any text does here, as turning two-step off does not check a password.
            Preferences::instance().setString(QStringLiteral("two_step_password_hash"), QStringLiteral("kept"));
        }));
        PrivacySettingsPage *page = r.open();
        SettingsSwitchRow *row = page->switchRow(QStringLiteral("two_step_verification"));
        QVERIFY(row->value());
        r.tap(row);
        // The labels come in this order, the title and then the question.
        QCOMPARE(r.confirmTexts(), (QStringList{QStringLiteral("关闭两步验证"),
                                                QStringLiteral("确定要关闭两步验证吗？这将降低账号的安全性。")}));
        // Answering no leaves the switch on; the second tap then has to ask again.
        QVERIFY(r.answer(false));
        QVERIFY(row->value());
        r.tap(row);
        QVERIFY(r.answer(true));
        QVERIFY(r.waitFor([&] { return !row->value(); }));
        QCOMPARE(r.bar(), QStringLiteral("已关闭两步验证"));
        QCOMPARE(r.pref("two_step_password_hash"), std::optional<QString>(QStringLiteral("kept")));
        // Counted for every method, so no request of any kind went to this path.
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/two-step")), 0);
    }

    // The final word must be exactly "DELETE".
    void deleteAccountWord_data() {
        // Case and blanks both count: the word is not trimmed or converted before it is compared.
        QTest::addColumn<QString>("word");
        QTest::newRow("lower case") << "delete";
        QTest::newRow("leading blank") << " DELETE";
        QTest::newRow("empty") << "";
    }
    void deleteAccountWord() {
        QFETCH(QString, word);
        SecurityRig r;
        QVERIFY(r.start());
        PrivacySettingsPage *page = r.open();
        r.tap(page->row(QStringLiteral("delete_my_account")));
        // value(0) gives an empty text if there is no dialog, so the comparison fails where
        // first() would not be allowed on an empty list.
        QCOMPARE(r.confirmTexts().value(0), QStringLiteral("删除账号"));
        // click() and not answer(): the word form follows this confirmation and is a modal too, so
        // waiting for no modal at all would fail.
        QVERIFY(r.click(true));
        QVERIFY(r.waitFor([&] { return r.form() != nullptr; }));
        QCOMPARE(r.form()->title(), QStringLiteral("确认删除"));
        r.fill({word});
        r.press(1);
        QCOMPARE(r.bar(), QStringLiteral("请正确输入 DELETE"));
        QVERIFY(r.form());
        // A wrong word stops before anything goes to the server.
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/account")), 0);
    }

    // Deletion: on success the device's preferences and the deleted
    // account's, the credentials and the signed-in state are gone, also when
    // the page closed before the answer, while config.json and another
    // account's preferences on this device stay; a refusal or a lost answer
    // changes nothing. The request is sent once.
    void deleteAccount_data() {
        // The mode decides how the server is prepared in the callback and which checks apply at
        // the end.
        QTest::addColumn<int>("mode"); // 0 success, 1 refused, 2 no answer, 3 success after the page closed
        QTest::addColumn<QString>("message");
        QTest::newRow("success") << 0 << "账号已删除";
        QTest::newRow("refused") << 1 << "账户有未完成的订单";
        QTest::newRow("no answer") << 2 << "删除失败，请重试";
        QTest::newRow("success after the page closed") << 3 << "";
    }
    void deleteAccount() {
        QFETCH(int, mode);
        QFETCH(QString, message);
        SecurityRig r;
        const QString configPath = ConfigFile::defaultPath();
        const QString otherAccount = QStringLiteral("uuid-of-another-account");
        // Filled in the callback below, once alice is signed in and her account is the current
        // one.
        QString deleted;
        QVERIFY(r.start([&](PrivacyRig &s) {
            // A real config.json is written, so that the comparison at the end has a file that a
            // careless clean-up could have removed.
            QDir().mkpath(QFileInfo(configPath).absolutePath());
            ConfigFile config;
            config.apiHost = s.server().host();
            QVERIFY(config.save(configPath));
            Preferences &prefs = Preferences::instance();
            deleted = prefs.account();
            // One preference of the device, then two of the account. The checks at the end look
            // for the first straight away and for the others with the deleted account made
            // current.
            prefs.setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
            prefs.setString(QStringLiteral("privacy_phone"), QStringLiteral("无"));
            prefs.setString(QStringLiteral("two_step_password_hash"), QStringLiteral("salt$alice"));
            // Another account that signed in on this device before.
            prefs.setAccount(otherAccount);
            // The same key as alice's with another value: it shows that values are kept by account
            // and that deletion clears hers alone.
            prefs.setString(QStringLiteral("two_step_password_hash"), QStringLiteral("salt$other"));
            // Back to alice before the home is built, or the page would show the other account's
            // settings.
            prefs.setAccount(deleted);
            if (mode == 1)
                s.server().failNext("DELETE", QStringLiteral("/user/account"), 400,
                                    QByteArray(R"({"code":400,"message":"账户有未完成的订单","data":null})"));
            if (mode == 2) s.server().hangNext("DELETE", QStringLiteral("/user/account"), 4);
            // Holds the answer until releaseHeld(), so the test decides when it comes and does not
            // depend on timing.
            if (mode == 3) s.server().holdNext("DELETE", QStringLiteral("/user/account"));
        }));
        // Preferences are filed under the account's uuid, so the clean-up checked below concerns
        // the account that is really deleted.
        QCOMPARE(deleted, r.rig.alice.uuid);
        // Read before the deletion, to be compared byte for byte afterwards.
        const QByteArray configBefore = [&] {
            QFile f(configPath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QPointer<PrivacySettingsPage> page = r.open();
        r.tap(page->row(QStringLiteral("delete_my_account")));
        QVERIFY(r.click(true));
        QVERIFY(r.waitFor([&] { return r.form() != nullptr; }));
        r.fill({QStringLiteral("DELETE")});
        r.press(1);
        // Fetched from the container and not from the page, so it can still be watched after the
        // page is deleted.
        auto auth = r.c().read(authServiceProvider);
        if (mode == 3) {
            // The request has to be at the server before the panel closes; otherwise this would
            // test closing before sending.
            QVERIFY(r.server().waitForRequests(QStringLiteral("/user/account"), 1));
            desktop::closePanel(r.c());
            r.settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!page);
            r.server().releaseHeld();
            // No page is left to show a message, so the signed-out state is the sign that the
            // answer was handled.
            QVERIFY(r.waitFor([&] { return auth->state().status == AuthStatus::unauthenticated; }));
        } else {
            QVERIFY(r.waitAdvancing([&] { return !r.bar().isEmpty(); }));
        }
        QCOMPARE(r.bar(), message);
        // Also 1 when no answer came: unlike the two-step request, a deletion is not sent again,
        // because the first one may have taken effect.
        QCOMPARE(r.server().requestCount(QStringLiteral("/user/account"), "DELETE"), 1);
        QVERIFY(r.noModal());
        QFile config(configPath);
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), configBefore);
        Preferences &prefs = Preferences::instance();
        // Neither a refusal nor silence proves that the account is gone, so the preferences and
        // the sign-in have to remain.
        if (mode == 1 || mode == 2) {
            QCOMPARE(prefs.getString(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("dark")));
            QCOMPARE(prefs.getString(QStringLiteral("privacy_phone")), std::optional<QString>(QStringLiteral("无")));
            QCOMPARE(auth->state().status, AuthStatus::authenticated);
            return;
        }
        QVERIFY(r.waitFor([&] { return auth->state().status == AuthStatus::unauthenticated; }));
        QVERIFY(!prefs.containsKey(QStringLiteral("theme_mode")));
        // The token in the secure store is kept apart from the preferences, so its removal is
        // checked separately.
        QVERIFY(!r.rig.platform().secureStore->values.contains(QStringLiteral("auth_token")));
        QVERIFY(!r.server().user(QStringLiteral("alice")).isValid());
        // Lookups go by the current account, so the deleted one is made current again to see that
        // nothing is left under it.
        prefs.setAccount(deleted);
        QVERIFY(!prefs.containsKey(QStringLiteral("privacy_phone")));
        QVERIFY(!prefs.containsKey(QStringLiteral("two_step_password_hash")));
        // The other account's value still reads as it was written before the deletion.
        prefs.setAccount(otherAccount);
        QCOMPARE(prefs.getString(QStringLiteral("two_step_password_hash")),
                 std::optional<QString>(QStringLiteral("salt$other")));
        // Leaves the shared preferences with no account, so that neither of the two stays current
        // for whatever runs next.
        prefs.setAccount(QString());
    }
};

// As this class also lives in a .cpp file, its moc output is included at the end.
LIRUNE_TEST_MAIN(PrivacySecurityTest)
#include "privacy_security_test.moc"
