// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "features/wallet/pages/set_pay_password_page.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/widgets/pay_keypad.h"
#include "features/wallet/widgets/pin_boxes.h"
#include "shared/widgets/haptic_feedback.h"
#include "test_main.h"
#include "../integration/wallet_fixture.h"

#include <QAbstractButton>
#include <QLabel>

using namespace lirune;
using namespace lirune::test;

namespace {

// One page on an offline stage: the fixture's backend with alice signed in, a root widget and a
// navigator. Members are destroyed in reverse order, so the widgets under root go first, while the
// wallet, the fixture and the clock still exist. The page belongs to the widget tree; the QPointer
// turns null by itself when the page is deleted after leaving, which settled() relies on.
struct PayPasswordPageRig {
    FakeScheduler clock;
    WalletFixture f;
    std::shared_ptr<WalletNotifier> wallet;
    QWidget root;
    ui::Navigator *nav = nullptr;
    QPointer<SetPayPasswordPage> page;

    // Must succeed before anything else here is used, since nav and page are still null until
    // then. With hasPayPassword alice is funded first, and changingProvesTheOldPasswordFirst
    // counts on her password then being 012345.
    bool start(bool hasPayPassword) {
        if (!f.start()) return false;
        if (hasPayPassword) f.fund(f.alice, 10000);
        wallet = std::make_shared<WalletNotifier>(f.alice_);
        root.resize(480, 860);
        new ui::OverlayHost(&root);
        nav = new ui::Navigator(&root);
        // No layout manages root, so the navigator would not take its size without this.
        nav->setGeometry(root.rect());
        (void)nav->push(new QWidget, ui::PageKind::none);
        // The page lies on an empty first page: the depth is 2 while it is open and 1 once it has
        // closed, which is how the tests notice success.
        page = new SetPayPasswordPage(hasPayPassword, wallet);
        (void)nav->push(page, ui::PageKind::none);
        root.show();
        // The counts are static and shared by all tests in the process; without the reset, an
        // exact count would include earlier tests.
        HapticFeedback::resetCounts();
        return true;
    }

    // One click per character. The sixth digit submits a step with no further key, so
    // "123456123456" fills the new password and its confirmation in one call.
    void type(const QString &keys) {
        for (QChar k : keys) press(QString(k));
    }
    void press(const QString &key) {
        QTest::mouseClick(static_cast<QAbstractButton *>(page->keypad()->key(key)), Qt::LeftButton);
    }
    // The label must exist, as the search result is used unchecked.
    QString label(const char *name) const { return root.findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    // Waits for the page's request to settle.
    bool settled() { return QTest::qWaitFor([&] { return !page || !page->isBusy(); }, 5000); }
};

} // namespace

class SetPayPasswordPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstPasswordIsTypedThenConfirmed() {
        PayPasswordPageRig r;
        QVERIFY(r.start(false));
        QCOMPARE(r.page->step(), 1);
        // The current step's bar is 32 wide, the others 16. There are two bars because step 0, the
        // old password, is left out when there is none.
        QCOMPARE(r.page->stepBarWidths(), (QList<int>{32, 16}));
        QCOMPARE(r.label("stepTitle"), QStringLiteral("设置支付密码"));
        QCOMPARE(r.label("stepSubtitle"), QStringLiteral("请设置6位数字支付密码"));
        // The leading zeros matter: kept as a number this would become 4200, and the stored
        // password compared below would differ.
        r.type(QStringLiteral("004200"));
        QCOMPARE(r.page->step(), 2);
        QCOMPARE(r.page->boxes()->filled(), 0);
        QCOMPARE(r.page->stepBarWidths(), (QList<int>{16, 32}));
        QCOMPARE(r.label("stepTitle"), QStringLiteral("确认支付密码"));
        QCOMPARE(r.label("stepSubtitle"), QStringLiteral("请再次输入支付密码"));
        r.type(QStringLiteral("004200"));
        QVERIFY(QTest::qWaitFor([&] { return r.nav->depth() == 1; }, 5000));
        // With no password before, the request must not carry old_password.
        QCOMPARE(r.f.lastKeys(QStringLiteral("/wallet/pay-password")), QStringList{"password"});
        QCOMPARE(r.f.account(r.f.alice).payPassword, QStringLiteral("004200"));
        QCOMPARE(ui::MessageBar::currentText(&r.root), QStringLiteral("密码设置成功"));
        // The account was loaded again and now has a password.
        QVERIFY(r.wallet->state().wallet && r.wallet->state().wallet->hasPayPassword);
    }

    // A different confirmation empties only the confirmation; the first
    // password stays and is confirmed again.
    void mismatchEmptiesOnlyTheConfirmation() {
        PayPasswordPageRig r;
        QVERIFY(r.start(false));
        r.type(QStringLiteral("123456"));
        r.type(QStringLiteral("123457"));
        QCOMPARE(r.page->error(), std::optional<QString>(QStringLiteral("两次输入的密码不一致")));
        QCOMPARE(r.label("errorText"), QStringLiteral("两次输入的密码不一致"));
        QCOMPARE(r.page->step(), 2);
        QCOMPARE(r.page->boxes()->filled(), 0);
        QVERIFY(r.page->boxes()->hasError());
        // The page compares the two entries itself, so a mismatch never reaches the server.
        QCOMPARE(r.f.be.server.requestCount(QStringLiteral("/wallet/pay-password")), 0);
        r.press(QStringLiteral("delete")); // nothing to delete: still step 2, the error goes
        QCOMPARE(r.page->step(), 2);
        QVERIFY(!r.page->error());
        r.type(QStringLiteral("123456"));
        QVERIFY(QTest::qWaitFor([&] { return r.nav->depth() == 1; }, 5000));
        QCOMPARE(r.f.account(r.f.alice).payPassword, QStringLiteral("123456"));
    }

    void wrongOldPasswordShakesAndEmpties() {
        PayPasswordPageRig r;
        QVERIFY(r.start(true));
        // With a password set, the page starts at step 0 and shows three bars.
        QCOMPARE(r.page->step(), 0);
        QCOMPARE(r.page->stepBarWidths(), (QList<int>{32, 16, 16}));
        QCOMPARE(r.label("stepTitle"), QStringLiteral("验证原密码"));
        r.type(QStringLiteral("111111"));
        QVERIFY(r.settled());
        QCOMPARE(r.page->error(), std::optional<QString>(QStringLiteral("密码错误，请重试")));
        QVERIFY(r.page->boxes()->hasError());
        QCOMPARE(r.page->boxes()->filled(), 0);
        QCOMPARE(r.page->step(), 0);
        QCOMPARE(HapticFeedback::count(HapticFeedback::heavyImpact), 1);
        // The row shakes sideways, then rests.
        double widest = 0;
        // 25 rounds of 16 ms cover 400 ms of fake time. The offset swings to both sides and may be
        // near 0 at a given moment, so the largest distance is kept instead of one sample.
        for (int t = 0; t < 400; t += 16) {
            r.clock.advance(16);
            widest = std::max(widest, std::abs(r.page->boxes()->offset()));
        }
        QVERIFY(widest > 0.5);
        r.clock.advance(100);
        QCOMPARE(r.page->boxes()->offset(), 0.0);
        // The error stays until the next key, which clears both the text and the boxes' error
        // state.
        r.press(QStringLiteral("0"));
        QVERIFY(!r.page->error());
        QVERIFY(!r.page->boxes()->hasError());
    }

    void changingProvesTheOldPasswordFirst() {
        PayPasswordPageRig r;
        QVERIFY(r.start(true));
        r.type(QStringLiteral("012345"));
        QVERIFY(r.settled());
        QCOMPARE(r.page->step(), 1);
        QCOMPARE(r.label("stepTitle"), QStringLiteral("设置新密码"));
        QCOMPARE(r.page->stepBarWidths(), (QList<int>{16, 32, 16}));
        r.type(QStringLiteral("999000"));
        QCOMPARE(r.label("stepTitle"), QStringLiteral("确认新密码"));
        r.type(QStringLiteral("999000"));
        QVERIFY(QTest::qWaitFor([&] { return r.nav->depth() == 1; }, 5000));
        // The lists are compared in order: password first, then old_password.
        QCOMPARE(r.f.lastKeys(QStringLiteral("/wallet/pay-password")), (QStringList{"password", "old_password"}));
        QCOMPARE(r.f.account(r.f.alice).payPassword, QStringLiteral("999000"));
        QCOMPARE(ui::MessageBar::currentText(&r.root), QStringLiteral("密码修改成功"));
    }

    void keysWaitWhileARequestRuns() {
        PayPasswordPageRig r;
        QVERIFY(r.start(true));
        // Set before typing, because the sixth digit already sends the request.
        r.f.be.server.delayNext("POST", QStringLiteral("/wallet/verify-password"), 300);
        r.type(QStringLiteral("012345"));
        QVERIFY(r.page->isBusy());
        QVERIFY(r.root.findChild<QWidget *>(QStringLiteral("busySpinner"))->isVisible());
        r.type(QStringLiteral("77"));
        QCOMPARE(r.page->boxes()->filled(), 6);
        // Eight keys were clicked but only six ticks counted: the two clicks during the request
        // give no feedback either.
        const int ticks = HapticFeedback::count(HapticFeedback::lightImpact);
        QCOMPARE(ticks, 6);
        QVERIFY(r.settled());
        QCOMPARE(r.page->step(), 1);
        // The keys pressed meanwhile are dropped, not queued: "77" does not turn up in the next
        // step.
        QCOMPARE(r.page->boxes()->filled(), 0);
    }

    // The server's refusal is not shown: the page's own text, and the
    // confirmation is typed again.
    void refusedSettingAsksAgain() {
        PayPasswordPageRig r;
        QVERIFY(r.start(false));
        r.f.be.server.failNext("POST", QStringLiteral("/wallet/pay-password"), 400,
                               QByteArray(R"({"code":400,"message":"服务器说不"})"));
        r.type(QStringLiteral("123456123456"));
        QVERIFY(r.settled());
        QCOMPARE(r.page->error(), std::optional<QString>(QStringLiteral("设置失败，请重试")));
        QCOMPARE(r.page->step(), 2);
        QCOMPARE(r.page->boxes()->filled(), 0);
        // Depth 2 means the page has stayed open.
        QCOMPARE(r.nav->depth(), 2);
    }

    // Leaving while the request runs: its answer changes nothing on screen.
    void leavingDuringTheRequest() {
        PayPasswordPageRig r;
        QVERIFY(r.start(false));
        r.f.be.server.delayNext("POST", QStringLiteral("/wallet/pay-password"), 200);
        r.type(QStringLiteral("123456123456"));
        // The second entry has just sent the request, so this leaves while the answer is still
        // held back.
        QTest::mouseClick(static_cast<QAbstractButton *>(r.page->backButton()), Qt::LeftButton);
        QCOMPARE(r.nav->depth(), 1);
        // Leaving does not take the request back: the server still stores the password.
        QVERIFY(r.f.be.server.waitUntil([&] { return r.f.account(r.f.alice).payPassword == QLatin1String("123456"); }));
        // Gives the answer time to arrive; checked at once, a missing message would prove nothing.
        QTest::qWait(50);
        QCOMPARE(ui::MessageBar::currentText(&r.root), QString());
    }
};

LIRUNE_TEST_MAIN(SetPayPasswordPageTest)
#include "set_pay_password_page_test.moc"
