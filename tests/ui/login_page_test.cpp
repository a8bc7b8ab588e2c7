#include "auth_ui_fixture.h"
#include "core/i18n/app_localizations.h"
#include "features/auth/pages/agreement_page.h"
#include "features/auth/pages/login_page.h"
#include "features/auth/widgets/agreement_row.h"
#include "features/auth/widgets/auth_text_field.h"
#include "features/auth/widgets/loading_button.h"
#include "features/auth/widgets/mode_toggle_chip.h"
#include "features/auth/widgets/qr_login_panel.h"
#include "server/json.h"
#include "shown_texts.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>

using namespace lirune;
using test::AuthUi;

namespace {

void type(QLineEdit *field, const QString &text) { test::typeInto(field, text); }

void tick(AgreementRow *row) { QTest::mouseClick(row, Qt::LeftButton, {}, row->checkBoxRect().center()); }

struct LoginFixture : AuthUi {
    LoginPage *login = nullptr;
    bool open() {
        if (!start()) return false;
        be.server.createUser(QStringLiteral("alice"), QStringLiteral("secret123"), QStringLiteral("爱丽丝"));
        login = page<LoginPage>();
        return login != nullptr;
    }
    void fill(const QString &user, const QString &password) {
        type(login->usernameField(), user);
        type(login->passwordField(), password);
    }
    void press() { QTest::mouseClick(login->loginButton(), Qt::LeftButton); }
    int loginRequests() const { return be.server.requestCount(QStringLiteral("/auth/login")); }
};

} // namespace

class LoginPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:

    // The checks run in order and the first failure is shown under the form,
    // with no request; blanks around the name are dropped, the password is
    // sent exactly as typed.
    void validation_data() {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("agreement first") << false << "" << "" << "请先阅读并同意用户协议和隐私政策";
        QTest::newRow("agreement before valid fields") << false << "alice" << "secret123"
                                                       << "请先阅读并同意用户协议和隐私政策";
        QTest::newRow("only blanks") << true << "   " << "secret123" << "请输入用户名";
        QTest::newRow("hyphen before length") << true << "a-" << "secret123" << "用户名只能包含英文、数字和下划线";
        QTest::newRow("CJK name") << true << "爱丽丝" << "secret123" << "用户名只能包含英文、数字和下划线";
        QTest::newRow("two characters") << true << "ab" << "secret123" << "用户名至少3位";
        QTest::newRow("no password") << true << "alice" << "" << "请输入密码";
        QTest::newRow("five characters") << true << "alice" << "12345" << "密码至少6位";
        QTest::newRow("blanks count in the length") << true << "alice" << "  123" << "密码至少6位";
    }
    void validation() {
        QFETCH(bool, agree);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, error);
        LoginFixture f;
        QVERIFY(f.open());
        if (agree) tick(f.login->agreementRow());
        QCOMPARE(f.login->agreedToTerms(), agree);
        f.fill(user, password);
        const int heavy = HapticFeedback::count(HapticFeedback::heavyImpact);
        f.press();
        QCOMPARE(f.login->errorMessage(), std::optional<QString>(error));
        QCOMPARE(HapticFeedback::count(HapticFeedback::heavyImpact), heavy + 1);
        QCOMPARE(f.login->usernameField()->text(), user); // fields stay as they are
        QVERIFY(!f.login->isLoading());
        QTest::qWait(50);
        QCOMPARE(f.loginRequests(), 0);
    }

    // The button reached by keyboard and pressed with a failed local check:
    // its focus shows as a ring along the rounded shape; inside the ring the
    // button looks as it did before (no square band of the style's focus
    // rectangle). Pictures of both states go to the test artifacts.
    void keyboardFocusFollowsTheButtonsShape() {
        LoginFixture f;
        QVERIFY(f.open());
        f.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        LoadingButton *button = f.login->loginButton();
        type(f.login->passwordField(), QStringLiteral("secret123"));
        QTest::mouseClick(button, Qt::LeftButton); // the same failed check, by mouse
        f.clock.advance(500);                      // the error line has opened
        f.settle();
        QVERIFY(f.login->errorMessage());
        const QImage before = button->grab().toImage();
        f.login->passwordField()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(f.login->passwordField(), Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(f.login->errorMessage(), std::optional<QString>(QStringLiteral("请先阅读并同意用户协议和隐私政策")));
        f.clock.advance(500);
        f.settle();
        QVERIFY(button->hasFocus());
        const QImage after = button->grab().toImage();
        QVERIFY(!test::saveGrab(f.root.get(), QStringLiteral("login_failed_check_keyboard_focus")).isEmpty());
        QCOMPARE(after.size(), before.size());
        const int w = after.width(), h = after.height();
        // Inside the ring, away from the label: unchanged.
        for (const QPoint pt : {QPoint(12, h / 2), QPoint(w - 12, h / 2), QPoint(w / 4, 10), QPoint(w / 4, h - 10),
                                QPoint(w * 3 / 4, h / 2), QPoint(30, 14)}) {
            QCOMPARE(after.pixelColor(pt), before.pixelColor(pt));
        }
        // The ring itself is there, near the edge along the straight sides.
        QVERIFY(after.pixelColor(w / 2, 3) != before.pixelColor(w / 2, 3));
        QVERIFY(after.pixelColor(3, h / 2) != before.pixelColor(3, h / 2));
    }

    void validationTextsFollowTheLanguage() {
        LoginFixture f;
        QVERIFY(f.open());
        f.setLanguage(i18n::AppLanguage::en);
        f.press();
        QCOMPARE(f.login->errorMessage(), std::optional<QString>("Please read and agree to the Terms and Privacy Policy"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("loginTitle"))->text(), QStringLiteral("Lirune"));
        QCOMPARE(f.login->loginButton()->label(), QStringLiteral("Login"));
        QCOMPARE(f.login->usernameField()->placeholderText(), QStringLiteral("Username"));
        QCOMPARE(f.login->modeToggle()->text(), QStringLiteral("Log In with QR Code"));
        f.setLanguage(i18n::AppLanguage::zhTW);
        QCOMPARE(f.login->loginButton()->label(), QStringLiteral("登入"));
    }

    void wrongPasswordShowsTheServersMessage() {
        LoginFixture f;
        QVERIFY(f.open());
        tick(f.login->agreementRow());
        f.fill(QStringLiteral("alice"), QStringLiteral("wrong-password"));
        f.press();
        QVERIFY(f.login->isLoading());
        QVERIFY(!f.login->loginButton()->isEnabled());
        QTRY_VERIFY(!f.login->isLoading());
        QCOMPARE(f.login->errorMessage(), std::optional<QString>(QStringLiteral("用户名或密码错误")));
        QCOMPARE(f.location(), QStringLiteral("/login"));
        QCOMPARE(f.auth().state().status, AuthStatus::unauthenticated);
        QVERIFY(test::logContains(QStringLiteral("[Login] response.code: 401")));
        QVERIFY(test::logContains(QStringLiteral("[Login] Login failed: 用户名或密码错误")));
        // Typing one character removes the error.
        QTest::keyClicks(f.login->passwordField(), QStringLiteral("x"));
        QVERIFY(!f.login->errorMessage());
    }

    void transportFailureShowsTheClientsText() {
        LoginFixture f;
        QVERIFY(f.open());
        tick(f.login->agreementRow());
        f.fill(QStringLiteral("alice"), QStringLiteral("secret123"));
        f.be.server.dropNext("POST", QStringLiteral("/auth/login"), -1); // sticky: every resend and retry
        f.press();
        for (int i = 0; i < 200 && f.login->isLoading(); ++i) { // the client's retries wait on the clock
            f.clock.advance(500);
            QTest::qWait(10);
        }
        QVERIFY(!f.login->isLoading());
        QVERIFY(f.login->errorMessage());
        QVERIFY(!f.login->errorMessage()->isEmpty());
        QCOMPARE(f.location(), QStringLiteral("/login"));
    }

    // Blanks around the name are dropped; the password goes exactly as typed
    // (a trailing blank included), and the right one signs in and leads home.
    void signsInWithTheTrimmedNameAndTheTypedPassword() {
        LoginFixture f;
        QVERIFY(f.open());
        f.be.server.createUser(QStringLiteral("bob_1"), QStringLiteral("pass word "));
        tick(f.login->agreementRow());
        f.fill(QStringLiteral("  bob_1 "), QStringLiteral("pass word "));
        f.press();
        QTRY_COMPARE(f.location(), QStringLiteral("/home"));
        const auto sent = f.be.server.lastRequest(QStringLiteral("/auth/login"));
        QVERIFY(sent);
        const Json body = Json::parse(sent->body.toStdString());
        QCOMPARE(body["username"], Json("bob_1"));
        QCOMPARE(body["password"], Json("pass word "));
        QCOMPARE(body["device_type"], Json("macos"));
        QVERIFY(!body["device_id"].get<std::string>().empty());
        QCOMPARE(f.auth().state().status, AuthStatus::authenticated);
        QCOMPARE(HapticFeedback::count(HapticFeedback::mediumImpact), 1);
    }

    // A newcomer mistypes the password twice, by keyboard only: every attempt
    // sends the same device id (the stored one) and device name, and after
    // each refusal the focus is back in the password field, so the next Space
    // types there instead of opening the registration.
    void retriesKeepTheDeviceAndTheFocus() {
        LoginFixture f;
        QVERIFY(f.open());
        f.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        tick(f.login->agreementRow());
        type(f.login->usernameField(), QStringLiteral("alice"));
        const QStringList attempts{QStringLiteral("wrong-one"), QStringLiteral("wrong-two"), QStringLiteral("secret123")};
        QString deviceName;
        for (int i = 0; i < attempts.size(); ++i) {
            type(f.login->passwordField(), attempts[i]);
            QTest::keyClick(f.login->passwordField(), Qt::Key_Tab); // on to the button
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.login->loginButton()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QVERIFY(f.location() == QLatin1String("/home") || f.login->isLoading());
            QVERIFY(QApplication::focusWidget() != f.find<QWidget>(QStringLiteral("registerLink")));
            QTRY_COMPARE(f.loginRequests(), i + 1);
            // The accepted attempt takes the window home and the page is gone.
            QTRY_VERIFY(f.location() == QLatin1String("/home") || !f.login->isLoading());
            const auto sent = f.be.server.lastRequest(QStringLiteral("/auth/login"));
            const Json body = Json::parse(sent->body.toStdString());
            QCOMPARE(fromStd(body["device_id"].get<std::string>()),
                     Preferences::instance().getString(QStringLiteral("app_device_id")).value_or(QStringLiteral("-")));
            if (i == 0) deviceName = fromStd(body["device_name"].get<std::string>());
            QVERIFY(!deviceName.isEmpty());
            QCOMPARE(fromStd(body["device_name"].get<std::string>()), deviceName);
            if (i + 1 == attempts.size()) break;
            QCOMPARE(f.login->errorMessage(), std::optional<QString>(QStringLiteral("用户名或密码错误")));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.login->passwordField()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            f.settle();
            QCOMPARE(f.location(), QStringLiteral("/login"));
        }
        QTRY_COMPARE(f.location(), QStringLiteral("/home"));
    }

    // An error already shown stays while a new login runs, until its answer.
    void shownErrorStaysUntilTheNextAnswer() {
        LoginFixture f;
        QVERIFY(f.open());
        tick(f.login->agreementRow());
        f.fill(QStringLiteral("alice"), QStringLiteral("wrong-one"));
        f.press();
        QTRY_VERIFY(!f.login->isLoading());
        QVERIFY(f.login->errorMessage());
        f.be.server.failNext("POST", QStringLiteral("/auth/login"), 403,
                             QByteArray("{\"code\":1003,\"message\":\"账号已被封禁\",\"data\":null}"));
        f.be.server.delayNext("POST", QStringLiteral("/auth/login"), 300);
        f.press();
        QVERIFY(f.login->isLoading());
        QCOMPARE(f.login->errorMessage(), std::optional<QString>(QStringLiteral("用户名或密码错误")));
        QTRY_VERIFY(!f.login->isLoading());
        QCOMPARE(f.login->errorMessage(), std::optional<QString>(QStringLiteral("账号已被封禁")));
    }

    void returnDoesNotSubmit() {
        LoginFixture f;
        QVERIFY(f.open());
        tick(f.login->agreementRow());
        f.fill(QStringLiteral("alice"), QStringLiteral("secret123"));
        QTest::keyClick(f.login->passwordField(), Qt::Key_Return);
        QTest::keyClick(f.login->usernameField(), Qt::Key_Enter);
        QTest::qWait(50);
        QCOMPARE(f.loginRequests(), 0);
        QVERIFY(!f.login->isLoading());
    }

    void userNameIsCappedAt20EvenWhenPasted() {
        LoginFixture f;
        QVERIFY(f.open());
        QTest::keyClicks(f.login->usernameField(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(f.login->usernameField()->text(), QStringLiteral("abcdefghijklmnopqrst"));
        f.login->usernameField()->clear();
        QApplication::clipboard()->setText(QStringLiteral("0123456789012345678901234"));
        f.login->usernameField()->paste();
        QCOMPARE(f.login->usernameField()->text().size(), 20);
    }

    void eyeButtonShowsAndMasksThePassword() {
        LoginFixture f;
        QVERIFY(f.open());
        QVERIFY(f.login->obscurePassword());
        QCOMPARE(f.login->passwordField()->echoMode(), QLineEdit::Password);
        f.login->passwordField()->eyeAction()->trigger();
        QVERIFY(!f.login->obscurePassword());
        QCOMPARE(f.login->passwordField()->echoMode(), QLineEdit::Normal);
        f.login->passwordField()->eyeAction()->trigger();
        QVERIFY(f.login->obscurePassword());
    }

    // QR mode needs the agreement; leaving it removes the panel (its polling
    // stops) and coming back makes a new session. Unticking inside QR mode
    // changes nothing there.
    void qrModeToggle() {
        LoginFixture f;
        QVERIFY(f.open());
        QTest::mouseClick(f.login->modeToggle(), Qt::LeftButton);
        QVERIFY(!f.login->isQrMode());
        QCOMPARE(f.login->errorMessage(), std::optional<QString>(QStringLiteral("请先阅读并同意用户协议和隐私政策")));

        tick(f.login->agreementRow());
        QTest::mouseClick(f.login->modeToggle(), Qt::LeftButton);
        QVERIFY(f.login->isQrMode());
        QVERIFY(!f.login->errorMessage());
        QCOMPARE(f.login->modeToggle()->text(), QStringLiteral("密码登录"));
        QPointer<QrLoginPanel> first = f.login->qrPanel();
        QVERIFY(first);
        QTRY_COMPARE(first->state(), QrLoginPanel::State::pending);
        QVERIFY(first->isPolling());
        QVERIFY(f.login->agreementRow()->isVisible()); // the row follows into QR mode

        tick(f.login->agreementRow()); // unticked: stays in QR mode, keeps polling
        QVERIFY(!f.login->agreedToTerms());
        QVERIFY(f.login->isQrMode());
        QVERIFY(first->isPolling());

        QTest::mouseClick(f.login->modeToggle(), Qt::LeftButton); // back to password: always allowed
        QVERIFY(!f.login->isQrMode());
        QVERIFY(!f.login->qrPanel());
        QVERIFY(!first);
        QCOMPARE(f.be.server.requestCount(QStringLiteral("/auth/qr/create")), 1);

        tick(f.login->agreementRow());
        QTest::mouseClick(f.login->modeToggle(), Qt::LeftButton);
        QTRY_COMPARE(f.be.server.requestCount(QStringLiteral("/auth/qr/create")), 2);
        QTRY_COMPARE(f.login->qrPanel()->state(), QrLoginPanel::State::pending);
    }

    // Opened in English or Traditional Chinese, or switched to it, the sign-in
    // page shows no text of another language: its form, the agreement row and
    // the QR panel.
    void noTextOfAnotherLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("qr");
        for (const auto language : {i18n::AppLanguage::en, i18n::AppLanguage::zhTW})
            for (const bool live : {false, true})
                for (const bool qr : {false, true})
                    QTest::addRow("%s %s %s", qPrintable(i18n::AppLanguage(language).code()), live ? "live" : "opened",
                                  qr ? "qr" : "password")
                        << int(language) << live << qr;
    }
    void noTextOfAnotherLanguage() {
        QFETCH(int, language);
        QFETCH(bool, live);
        QFETCH(bool, qr);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        LoginFixture f;
        f.startLanguage = live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn;
        QVERIFY(f.open());
        if (qr) {
            tick(f.login->agreementRow());
            QTest::mouseClick(f.login->modeToggle(), Qt::LeftButton);
            QTRY_COMPARE(f.login->qrPanel()->state(), QrLoginPanel::State::pending);
        }
        if (live) f.setLanguage(shownIn);
        f.clock.advance(1000); // the branding side's entrance has ended
        f.settle();
        QStringList texts = test::shownTexts(f.root.get());
        texts << f.login->agreementRow()->text();
        if (qr) texts << f.login->qrPanel()->overlayTexts();
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
        if (shownIn.value() == i18n::AppLanguage::en && !live && !qr)
            QVERIFY(!test::saveGrab(f.root.get(), QStringLiteral("login_page_en")).isEmpty());
    }

    void agreementLinksOpenTheTexts() {
        LoginFixture f;
        QVERIFY(f.open());
        AgreementRow *row = f.login->agreementRow();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->linkRect(AgreementType::privacyPolicy).center());
        f.settle();
        QVERIFY(!row->isChecked()); // a link is not a tap on the row
        auto *page = f.page<AgreementPage>();
        QVERIFY(page);
        QCOMPARE(page->type(), AgreementType::privacyPolicy);
        QCOMPARE(f.location(), QString()); // a plain page, not a router location
        QCOMPARE(f.router->matches().front().location, QStringLiteral("/login"));
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->title(), QStringLiteral("隐私政策"));
        f.nav->pop();
        f.settle();
        QCOMPARE(f.page<LoginPage>(), f.login);
        // A tap on the text beside the links toggles the box.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->linkRect(AgreementType::userAgreement).left() - 4,
                                                          row->height() / 2));
        QVERIFY(row->isChecked());
    }
};

LIRUNE_TEST_MAIN(LoginPageTest)
#include "login_page_test.moc"
