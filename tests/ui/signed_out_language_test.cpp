/*
 * Walks the signed-out flow once per language row and compares the text of each stop with the
 * strings listed for that row. One app instance serves the whole walk: the language is set after
 * the start, the sign-in page is read in password mode and then in QR mode, and the router moves
 * on to registration, where the first step has to be filled in before the second can be read.
 * Animations and the debounce are passed by advancing the fixture's clock, while results that
 * arrive asynchronously are awaited with the QTRY macros. The steps build on each other, so a
 * failed check ends the walk for that language.
 */
#include "auth_ui_fixture.h"
#include "features/auth/pages/login_page.h"
#include "features/auth/pages/register_page.h"
#include "features/auth/widgets/agreement_row.h"
#include "features/auth/widgets/auth_text_field.h"
#include "features/auth/widgets/loading_button.h"
#include "features/auth/widgets/mode_toggle_chip.h"
#include "features/auth/widgets/qr_login_panel.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QLabel>
#include <QPushButton>

using namespace lirune;

// The signed-out pages in each interface language: the texts of the sign-in
// page in both modes, of its QR panel and of both registration steps follow
// the language. Pictures of every page and step go to the test artifacts for
// a look by eye.
class SignedOutLanguageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The test reads both lists by position, so a text added or moved has to change place in all
    // three rows and in the indexes used below. The row's code also goes into the picture names,
    // which keeps the languages from overwriting each other's files.
    void pagesInEachLanguage_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("loginTexts"); // subtitle, user name, password, button, no account, register
        QTest::addColumn<QString>("agreement");
        // QR toggle, password toggle, registration title, next, user name hint, finish
        QTest::addColumn<QStringList>("otherTexts");
        QTest::newRow("zh_CN") << "zh_CN"
                               << QStringList{"登录您的账号", "用户名", "密码", "登录", "还没有账号？", "立即注册"}
                               << "我已阅读并同意《用户协议》和《隐私政策》"
                               << QStringList{"扫码登录", "密码登录", "注册账号", "下一步",
                                              "用户名（5-20位，仅限英文、数字、下划线）", "完成注册"};
        QTest::newRow("zh_TW") << "zh_TW"
                               << QStringList{"登入您的帳號", "使用者名稱", "密碼", "登入", "還沒有帳號？", "立即註冊"}
                               << "我已閱讀並同意《使用者協議》和《隱私權政策》"
                               << QStringList{"掃碼登入", "密碼登入", "註冊帳號", "下一步",
                                              "使用者名稱（5-20位，僅限英文、數字、底線）", "完成註冊"};
        QTest::newRow("en") << "en"
                            << QStringList{"Login to your account", "Username", "Password", "Login", "No account yet?",
                                           "Register Now"}
                            << "I have read and agree to Terms and Privacy Policy"
                            << QStringList{"Log In with QR Code", "Log In with Password", "Create your account", "Next",
                                           "Username (5-20 letters, digits or underscores)", "Finish"};
    }
    void pagesInEachLanguage() {
        QFETCH(QString, code);
        QFETCH(QStringList, loginTexts);
        QFETCH(QString, agreement);
        QFETCH(QStringList, otherTexts);
        test::AuthUi f;
        QVERIFY(f.start());
        f.setLanguage(i18n::AppLanguage::fromCode(code));
        f.clock.advance(1000); // the branding side's entrance has ended
        f.settle();
        auto *login = f.page<LoginPage>();
        QVERIFY(login);

        // Sign-in page, password mode.
        QCOMPARE(f.find<QLabel>(QStringLiteral("loginTitle"))->text(), QStringLiteral("Lirune"));
        QCOMPARE(login->usernameField()->placeholderText(), loginTexts[1]);
        QCOMPARE(login->passwordField()->placeholderText(), loginTexts[2]);
        QCOMPARE(login->loginButton()->label(), loginTexts[3]);
        QCOMPARE(f.find<QPushButton>(QStringLiteral("registerLink"))->text(), loginTexts[5]);
        QStringList labels;
        // The subtitle and the "no account" text are searched for among all labels of the page.
        // This proves that they are present, not where they stand, and the joined list is printed
        // when one is missing.
        for (const QLabel *l : login->findChildren<QLabel *>()) labels << l->text();
        QVERIFY2(labels.contains(loginTexts[0]), qPrintable(labels.join(u'|')));
        QVERIFY2(labels.contains(loginTexts[4]), qPrintable(labels.join(u'|')));
        QCOMPARE(login->agreementRow()->text(), agreement);
        // The toggle names the mode it leads to, not the current one: password mode offers the QR
        // text, and QR mode further down offers the password text.
        QCOMPARE(login->modeToggle()->text(), otherTexts[0]);
        QVERIFY(!test::saveGrab(f.root.get(), QStringLiteral("signed_out_login_%1").arg(code)).isEmpty());

        // QR mode: the panel and the agreement row keep the language.
        AgreementRow *row = login->agreementRow();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->checkBoxRect().center());
        QTest::mouseClick(login->modeToggle(), Qt::LeftButton);
        QVERIFY(login->isQrMode());
        // The panel reaches the pending state asynchronously, so the state is polled before the
        // page is settled and its texts are read.
        QTRY_COMPARE(login->qrPanel()->state(), QrLoginPanel::State::pending);
        f.settle();
        // The same string as the toggle's earlier caption, since the QR panel's title and the way
        // into it share one wording in each language.
        QCOMPARE(f.find<QLabel>(QStringLiteral("qrTitle"))->text(), otherTexts[0]);
        QCOMPARE(login->modeToggle()->text(), otherTexts[1]);
        QCOMPARE(login->agreementRow()->text(), agreement);
        QVERIFY(!test::saveGrab(f.root.get(), QStringLiteral("signed_out_qr_%1").arg(code)).isEmpty());

        // Registration: both steps in the language.
        f.router->go(QStringLiteral("/register"));
        f.clock.advance(1000);
        f.settle();
        auto *reg = f.page<RegisterPage>();
        QVERIFY(reg);
        QCOMPARE(reg->findChild<QLabel *>(QStringLiteral("authTitle"))->text(), otherTexts[2]);
        QCOMPARE(reg->nextButton()->label(), otherTexts[3]);
        QCOMPARE(reg->usernameField()->placeholderText(), otherTexts[4]);
        QVERIFY(!test::saveGrab(f.root.get(), QStringLiteral("signed_out_register_account_%1").arg(code)).isEmpty());
        test::typeInto(reg->usernameField(), QStringLiteral("new_user"));
        // The name check waits for a pause in typing. Advancing by the page's own constant keeps
        // the test in step if that delay changes.
        f.clock.advance(RegisterPage::kDebounceMs);
        // The optional stays empty until the check has answered. Only the arrival of an answer is
        // tested here; the step change below shows that the form was accepted.
        QTRY_VERIFY(reg->usernameAvailable().has_value());
        test::typeInto(reg->passwordField(), QStringLiteral("secret123"));
        test::typeInto(reg->confirmField(), QStringLiteral("secret123"));
        QTest::mouseClick(reg->nextButton(), Qt::LeftButton);
        // Steps count from 0, so 1 is the second. The number has to change with the click itself,
        // before the fade has run.
        QCOMPARE(reg->currentStep(), 1);
        // Lets the fade between the steps run its full length, so that the picture shows the
        // second step alone.
        f.clock.advance(RegisterPage::kStepFadeMs);
        f.settle();
        QCOMPARE(reg->registerButton()->label(), otherTexts[5]);
        QCOMPARE(reg->agreementRow()->text(), agreement);
        QVERIFY(!test::saveGrab(f.root.get(), QStringLiteral("signed_out_register_profile_%1").arg(code)).isEmpty());
    }
};

LIRUNE_TEST_MAIN(SignedOutLanguageTest)
#include "signed_out_language_test.moc"
