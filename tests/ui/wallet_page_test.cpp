// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/json/json.h"
#include "core/services/storage/preferences.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "features/wallet/pages/set_pay_password_page.h"
#include "features/wallet/pages/wallet_page.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/utils/wallet_orders.h"
#include "features/wallet/widgets/wallet_balance_card.h"
#include "features/wallet/widgets/wallet_order_card.h"
#include "features/wallet/widgets/payment_form_widgets.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "../integration/wallet_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>

using namespace lirune;
using namespace lirune::test;

namespace {

struct WalletPageRig {
    FakeScheduler clock;
    WalletFixture f;
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    std::shared_ptr<WalletNotifier> wallet;
    QWidget root;
    ui::Navigator *nav = nullptr;

    // The clients end with the rig, and with them every request of theirs
    // still waiting (a retry's pause on a clock that no longer moves).
    bool start() {
        if (!f.start()) return false;
        prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
        wallet = std::make_shared<WalletNotifier>(f.alice_);
        root.resize(420, 820);
        new ui::OverlayHost(&root);
        nav = new ui::Navigator(&root);
        nav->setGeometry(root.rect());
        (void)nav->push(new QWidget, ui::PageKind::none);
        root.show();
        return true;
    }
    WalletPage *open(bool desktop = false) {
        auto *page = new WalletPage(desktop, wallet, f.alice_, prefs.get());
        (void)nav->push(page, ui::PageKind::none);
        return page;
    }
    // Orders of alice, oldest first (the server lists them newest first).
    void order(const QString &status, qint64 cents, const QString &remark = {}) {
        testserver::RechargeOrder o;
        o.id = qint64(f.ledger().rechargeOrders().size()) + 100;
        o.userId = f.alice.id;
        o.methodName = QStringLiteral("银行卡");
        o.cents = cents;
        o.status = status;
        o.remark = remark;
        f.ledger().rechargeOrders().push_back(o);
    }
    bool ordersLoaded(WalletPage *page, int n) {
        return QTest::qWaitFor([&] { return page->shownOrderIds().size() == n; }, 5000);
    }
};

} // namespace

class WalletPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opening asks for the account, the settings and the orders at once; of
    // five qualifying orders three show, a dismissal brings the fourth, and
    // the dismissed id stays hidden on the next page (a restart reads the
    // same store).
    void ordersShowThreeAndDismissalsLast() {
        WalletPageRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 4200);
        r.order(QStringLiteral("pending"), 1000);   // 100
        r.order(QStringLiteral("approved"), 2000);  // 101
        r.order(QStringLiteral("cancelled"), 3000); // 102, never shown
        r.order(QStringLiteral("rejected"), 4000);  // 103
        r.order(QStringLiteral("rejected"), 5000, QStringLiteral("凭证不清晰"));
        r.order(QStringLiteral("pending"), 6000);   // 105
        // The account answers late: the other two loads do not wait for it.
        r.f.be.server.delayNext("GET", QStringLiteral("/wallet"), 4000);
        WalletPage *page = r.open();
        QVERIFY(r.ordersLoaded(page, 3));
        QVERIFY(r.wallet->state().isLoading);
        QVERIFY(page->balanceCard()->spinnerShown());
        QVERIFY(QTest::qWaitFor(
            [&] { return r.f.be.server.requestCount(QStringLiteral("/wallet/settings"), "GET") == 1; }, 5000));
        QCOMPARE(r.f.be.server.requestCount(QStringLiteral("/wallet/recharge-orders"), "GET"), 1);
        QCOMPARE(page->shownOrderIds(), (QStringList{"105", "104", "103"}));
        auto *rejected = page->findChild<WalletOrderCard *>(QStringLiteral("order_104"));
        QCOMPARE(rejected->card().line, QStringLiteral("凭证不清晰"));
        QCOMPARE(rejected->card().chip, QStringLiteral("已拒绝"));
        QCOMPARE(rejected->card().title, QStringLiteral("银行卡 · ¥50.00"));
        QCOMPARE(page->findChild<WalletOrderCard *>(QStringLiteral("order_103"))->card().line,
                 QStringLiteral("充值被拒绝"));

        // A short drag springs back; a drag past 30 % dismisses.
        QWidget *card = page->findChild<WalletOrderCard *>(QStringLiteral("order_104"));
        const int y = card->height() / 2;
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(card->width() - 10, y));
        QTest::mouseMove(card, QPoint(card->width() - 10 - card->width() / 5, y));
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(card->width() - 10 - card->width() / 5, y));
        QCOMPARE(page->shownOrderIds(), (QStringList{"105", "104", "103"}));
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(card->width() - 10, y));
        QTest::mouseMove(card, QPoint(card->width() / 2 - 10, y));
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(card->width() / 2 - 10, y));
        QCOMPARE(page->shownOrderIds(), (QStringList{"105", "103", "101"}));
        QCOMPARE(r.prefs->getStringList(QString::fromLatin1(WalletOrders::kDismissedKey)), QStringList{"104"});

        // The next page, reading the store from its file as a restart would.
        r.prefs->flush();
        r.prefs = std::make_unique<Preferences>(r.dir.filePath(QStringLiteral("preferences.json")));
        r.nav->pop();
        WalletPage *again = r.open();
        QVERIFY(r.ordersLoaded(again, 3));
        QCOMPARE(again->shownOrderIds(), (QStringList{"105", "103", "101"}));
    }

    // Orders without an id: dismissed for now, back on the next load.
    void ordersWithoutIdComeBack() {
        WalletOrders orders(nullptr);
        const QList<Json> list{Json::parse("{\"status\":\"pending\",\"amount\":5}"),
                               Json::parse("{\"id\":7,\"status\":\"approved\",\"amount\":1.5,\"method_name\":\"\"}")};
        orders.setOrders(list);
        QCOMPARE(orders.cards().size(), 2);
        QCOMPARE(orders.cards()[1].title, QStringLiteral("充值 · ¥1.50"));
        orders.dismiss(orders.cards()[0].id);
        QCOMPARE(orders.cards().size(), 1);
        orders.setOrders(list);
        QCOMPARE(orders.cards().size(), 2);
    }

    // The amount: a spinner only while the first load runs, masked with the
    // eye, and the pay-password state of the account.
    void balanceAndPayPasswordState() {
        WalletPageRig r;
        QVERIFY(r.start());
        r.f.account(r.f.alice).balanceCents = 12345;
        r.f.be.server.delayNext("GET", QStringLiteral("/wallet"), 300);
        WalletPage *page = r.open();
        QVERIFY(page->balanceCard()->spinnerShown());
        QCOMPARE(page->payPasswordStatus(), QStringLiteral("未设置"));
        QTest::mouseClick(page->balanceCard()->eyeButton(), Qt::LeftButton);
        QVERIFY(page->balanceCard()->spinnerShown()); // masked, still loading
        QVERIFY(QTest::qWaitFor([&] { return !page->balanceCard()->spinnerShown(); }, 5000));
        QCOMPARE(page->balanceCard()->shownAmount(), QStringLiteral("****"));
        QTest::mouseClick(page->balanceCard()->eyeButton(), Qt::LeftButton);
        QCOMPARE(page->balanceCard()->shownAmount(), QStringLiteral("¥123.45"));
        // A later reload keeps the old amount on screen.
        r.f.be.server.delayNext("GET", QStringLiteral("/wallet"), 300);
        auto loading = r.wallet->loadWallet();
        QVERIFY(r.wallet->state().isLoading);
        QVERIFY(!page->balanceCard()->spinnerShown());
        QCOMPARE(page->balanceCard()->shownAmount(), QStringLiteral("¥123.45"));
        QVERIFY(QTest::qWaitFor([&] { return !r.wallet->state().isLoading; }, 5000));

        QTest::mouseClick(static_cast<QAbstractButton *>(page->payPasswordTile()), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return r.nav->depth() == 3; }, 3000));
        QCOMPARE(static_cast<SetPayPasswordPage *>(r.nav->topPage())->step(), 1); // first time: no old password
        r.nav->pop();
        r.f.account(r.f.alice).payPassword = QStringLiteral("012345");
        auto again = r.wallet->loadWallet();
        QVERIFY(QTest::qWaitFor([&] { return page->payPasswordStatus() == QStringLiteral("已设置"); }, 5000));
    }

    void desktopHasNoTitleBarAndScreenshots() {
        WalletPageRig r;
        QVERIFY(r.start());
        r.f.fund(r.f.alice, 88800);
        r.order(QStringLiteral("approved"), 2000);
        r.order(QStringLiteral("rejected"), 4000, QStringLiteral("转账凭证与金额不符，请重新上传清晰的付款截图"));
        r.order(QStringLiteral("pending"), 6000);
        r.f.be.server.failNext("GET", QStringLiteral("/wallet/settings"), 200,
                               QByteArray("{\"code\":0,\"message\":\"ok\",\"data\":{\"wallet_notice\":"
                                          "\"春节期间提现到账时间顺延。\"}}"));
        WalletPage *page = r.open(true);
        QVERIFY(!page->header());
        QVERIFY(r.ordersLoaded(page, 3));
        QVERIFY(QTest::qWaitFor([&] { return page->notice() == QStringLiteral("春节期间提现到账时间顺延。"); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return page->payPasswordStatus() == QStringLiteral("已设置"); }, 5000));
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("wallet_page_desktop"));
        page->_showAboutDialog();
        r.clock.advance(400);
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("wallet_about_dialog"));

        WalletPageRig m;
        QVERIFY(m.start());
        WalletPage *plain = m.open(false);
        QVERIFY(plain->header());
        QCOMPARE(plain->header()->title(), QStringLiteral("钱包"));
        QVERIFY(QTest::qWaitFor([&] { return !plain->balanceCard()->spinnerShown(); }, 5000));
        QTest::qWait(50);
        saveGrab(&m.root, QStringLiteral("wallet_page"));
    }
};

LIRUNE_TEST_MAIN(WalletPageTest)
#include "wallet_page_test.moc"
