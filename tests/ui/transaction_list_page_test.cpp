// A Qt header first: moc cannot parse <concepts> or <coroutine> as the first standard header.
#include <QObject>

#include "core/services/storage/preferences.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "core/ui/virtual_list.h"
#include "fake_scheduler.h"
#include "features/wallet/pages/transaction_list_page.h"
#include "features/wallet/pages/wallet_page.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/widgets/transaction_rows.h"
#include "features/wallet/widgets/wallet_balance_card.h"
#include "test_artifacts.h"
#include "test_main.h"
#include "wallet_page_rig.h"

#include <QAbstractButton>
#include <QTemporaryDir>

using namespace lirune;
using namespace lirune::test;

namespace {

// Call start() first, then book entries, then open(): the bill holds only what the ledger had when
// its page was requested.
struct TransactionPageRig : WalletPageRig {
    bool start() { return WalletPageRig::start(820); }
    TransactionListPage *open() {
        auto *page = new TransactionListPage(wallet);
        (void)nav->push(page, ui::PageKind::none);
        return page;
    }
    // `n` entries of alice, alternating income and spending.
    void entries(int n) {
        auto &a = f.account(f.alice);
        a.balanceCents = 1000000;
        // Even i is income and odd i spending, each with its own amount, and every third entry has
        // a remark: i = 3 is a withdrawal of 103 cents with "备注 3".
        for (int i = 0; i < n; ++i)
            f.ledger().book(a, i % 2 ? QStringLiteral("withdraw") : QStringLiteral("transfer_in"), 100 + i, i % 2 == 0,
                            f.be.server.store().nowUs(), i % 3 ? QString() : QStringLiteral("备注 %1").arg(i));
    }
    // A running total for the server, not per page: it goes on counting when the bill is closed
    // and opened again, and failed requests count too.
    int billRequests() const { return f.be.server.requestCount(QStringLiteral("/wallet/transactions"), "GET"); }
    // Waits for both halves of a request: the count shows that the server got it, the flag that
    // the wallet has dealt with the answer. The count must match exactly, so one request too many
    // ends in a timeout and false.
    bool settled(int requests) {
        return QTest::qWaitFor([&] { return billRequests() == requests && !wallet->state().isTransactionsLoading; },
                               5000);
    }
};

// Sets just the type and the amount, which is all that the label and amount texts are tested with.
Transaction transactionOf(TransactionType type, qint64 cents) {
    Transaction t;
    t.type = type;
    t.amount = Money::fromCents(cents);
    return t;
}

} // namespace

class TransactionListPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected texts hold only at UTC+8, so the zone is set before the first conversion;
    // tzset() makes the C library take up the new value.
    void initTestCase() {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    // Times that carry a zone ("Z") show in the local zone, here UTC+8.
    void timeText_data() {
        QTest::addColumn<qint64>("agoMinutes");
        QTest::addColumn<QString>("expected");
        // Now is 2026-03-15 10:30 UTC, 18:30 local.
        QTest::newRow("two hours ago") << 120LL << "16:30";
        // Age is counted in spans of 24 hours, not calendar days: 23 hours before 18:30 is 19:30
        // on the previous day and still shows the bare time. "昨天" starts at exactly 1440 minutes.
        QTest::newRow("23 hours ago, the day before") << 23 * 60LL << "19:30";
        QTest::newRow("just under a day") << 24 * 60LL - 1 << "18:31";
        QTest::newRow("exactly a day") << 24 * 60LL << "昨天 18:30";
        QTest::newRow("30 hours ago") << 30 * 60LL << "昨天 12:30";
        // 7 days and 14.5 hours back is 04:00 on 8 March local time; a date taken in UTC would
        // read 3/7.
        QTest::newRow("early morning local, the evening before in UTC")
            << 7 * 24 * 60LL + 14 * 60 + 30 << "3/8"; // 2026-03-07 20:00 UTC
        QTest::newRow("two days") << 48 * 60LL << "2天前";
        QTest::newRow("three days") << 3 * 24 * 60LL + 5 << "3天前";
        // Whole days are rounded down: 10079 minutes is still 6 days, and one minute more switches
        // to the date.
        QTest::newRow("six days and more") << 7 * 24 * 60LL - 1 << "6天前";
        QTest::newRow("a week") << 7 * 24 * 60LL << "3/8";
        QTest::newRow("ten days, no leading zeros") << 10 * 24 * 60LL << "3/5";
        QTest::newRow("last year, no year") << 400 * 24 * 60LL << "2/8";
        // Negative ages lie in the future: within a day they show the time, and two days ahead
        // gives the date, not a count of days.
        QTest::newRow("minutes ahead") << -5LL << "18:35";
        QTest::newRow("two days ahead") << -2 * 24 * 60LL << "3/17";
    }
    void timeText() {
        QFETCH(qint64, agoMinutes);
        QFETCH(QString, expected);
        const auto now = WalletTime::parse(u"2026-03-15T10:30:00Z");
        QVERIFY(now);
        WalletTime at = *now;
        // Only the instant moves; the copy keeps the rest of what parse() set. The product is
        // 64-bit because agoMinutes is: 400 days are 34,560,000,000 ms, too many for 32 bits.
        at.at = Timestamp::fromMillis(now->at.millis() - agoMinutes * 60 * 1000);
        QCOMPARE(TransactionRows::timeText(at, now->at), expected);
    }

    // Cents are positive in every row, so the sign comes from the type alone: 250 cents read
    // "+2.50" for a transfer in and "2.50" for a transfer out, without a minus.
    void rowTexts_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("amount");
        QTest::newRow("withdraw") << "withdraw" << 5000LL << "提现" << "50.00";
        QTest::newRow("refund") << "refund" << 500LL << "退款" << "+5.00";
        QTest::newRow("rejected recharge has no sign") << "recharge_rejected" << 1000LL << "充值被拒绝" << "10.00";
        QTest::newRow("recharge") << "recharge" << 1234LL << "充值" << "+12.34";
        QTest::newRow("unknown type reads as recharge") << "lottery" << 1LL << "充值" << "+0.01";
        QTest::newRow("transfer out") << "transfer_out" << 250LL << "转账-转出" << "2.50";
        QTest::newRow("transfer in") << "transfer_in" << 250LL << "转账-转入" << "+2.50";
        QTest::newRow("red packet sent") << "red_packet_send" << 800LL << "发出红包" << "8.00";
        QTest::newRow("red packet received") << "red_packet_receive" << 800LL << "收到红包" << "+8.00";
        QTest::newRow("administrator recharge") << "admin_recharge" << 100LL << "系统充值" << "+1.00";
        QTest::newRow("administrator deduction") << "admin_deduct" << 100LL << "系统扣减" << "1.00";
    }
    void rowTexts() {
        QFETCH(QString, wire);
        QFETCH(qint64, cents);
        const Transaction t = transactionOf(TransactionTypeExtension::fromString(wire), cents);
        QTEST(TransactionRows::label(t.type), "label");
        QTEST(TransactionRows::amountText(t), "amount");
    }

    // Pages of 20: a short first page asks for nothing more; a full one asks
    // for the next page once the list nears its end, and an empty or short
    // answer ends the paging for good.
    void paging_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("requests");
        // A full page cannot tell whether more follows, so 20 entries cost a second, empty request
        // and 40 a third, while 27 end with the short page of 7.
        QTest::newRow("fewer than a page") << 5 << 1;
        QTest::newRow("exactly a page, then an empty page") << 20 << 2;
        QTest::newRow("a page and a short one") << 27 << 2;
        QTest::newRow("two pages and an empty one") << 40 << 3;
    }
    void paging() {
        QFETCH(int, entries);
        QFETCH(int, requests);
        TransactionPageRig r;
        QVERIFY(r.start());
        r.entries(entries);
        TransactionListPage *page = r.open();
        QVERIFY(r.settled(1));
        QCOMPARE(page->rows()->entries().size(), std::min(entries, 20));
        // Scroll to the end again and again; every answer arrives before the next try.
        for (int i = 0; i < 6; ++i) {
            // Six rounds are more than any row needs, so the exact request count below also proves
            // that paging has stopped.
            ui::VirtualListView *view = page->list();
            // Steps 1 or 2 px off the end first, so that going to the end is a real change of
            // position; the clamp keeps a list too short to scroll at 0.
            view->setScrollValue(std::max<qint64>(0, view->scrollMaximum() - 1 - i % 2));
            view->setScrollValue(view->scrollMaximum());
            QVERIFY(QTest::qWaitFor([&] { return !r.wallet->state().isTransactionsLoading; }, 5000));
        }
        QCOMPARE(r.billRequests(), requests);
        QCOMPARE(page->rows()->entries().size(), entries);
        QVERIFY(!page->rows()->hasSpinnerRow());
        const auto last = r.f.be.server.lastRequest(QStringLiteral("/wallet/transactions"));
        QVERIFY(last);
        // Pages are numbered from 1 and asked for in turn, so the last page number equals the
        // number of requests: 40 entries end with page=3.
        QCOMPARE(last->query.queryItemValue(QStringLiteral("page")), QString::number(requests));
    }

    // Empty bill: the spinner while the first page loads, then "暂无交易
    // 记录"; a failed next page keeps the rows and asks again on the next move.
    void emptyLoadingAndFailedNextPage() {
        TransactionPageRig r;
        QVERIFY(r.start());
        // Holds back the first answer for 300 ms, long enough to catch the spinner before the
        // empty text replaces it.
        r.f.be.server.delayNext("GET", QStringLiteral("/wallet/transactions"), 300);
        TransactionListPage *page = r.open();
        QVERIFY(QTest::qWaitFor([&] { return page->showsSpinner(); }, 3000));
        QVERIFY(!page->showsEmpty());
        QVERIFY(r.settled(1));
        QVERIFY(page->showsEmpty());
        QVERIFY(!page->showsSpinner());
        QVERIFY(!page->list()->isVisible());

        // The same wallet now has 25 entries; the new page must load from the start again, which
        // makes request 2 and gives the first 20 rows.
        r.entries(25);
        r.nav->pop();
        page = r.open();
        QVERIFY(r.settled(2));
        QCOMPARE(page->rows()->entries().size(), 20);
        // Request 3, for the second page, fails. Unlike a short answer this must not end the
        // paging: the spinner row goes, the 20 rows stay, and moving by one pixel sends request 4,
        // which brings the last 5.
        r.f.be.server.failNext("GET", QStringLiteral("/wallet/transactions"), 500, QByteArray("{}"));
        page->list()->setScrollValue(page->list()->scrollMaximum());
        QVERIFY(r.settled(3));
        QCOMPARE(page->rows()->entries().size(), 20);
        QVERIFY(!page->rows()->hasSpinnerRow());
        page->list()->setScrollValue(page->list()->scrollMaximum() - 1);
        QVERIFY(r.settled(4));
        QCOMPARE(page->rows()->entries().size(), 25);
    }

    // The wallet page's "账单" opens the bill; screenshots of the rows.
    void openedFromWalletPageAndScreenshot() {
        TransactionPageRig r;
        QVERIFY(r.start());
        auto &a = r.f.account(r.f.alice);
        a.balanceCents = 100000;
        const qint64 now = r.f.be.server.store().nowUs();
        // An hour in microseconds, the unit of the server's store; LL keeps the product of
        // 3,600,000,000 from overflowing an int.
        const qint64 hour = 3600LL * 1000 * 1000;
        // Puts the fake clock at the server's time, so that the ages of the entries are measured
        // from the same now. They are spread to show a date, days ago, yesterday and plain times
        // in one screenshot.
        r.clock.setNow(Timestamp::fromMicros(now));
        r.f.ledger().book(a, QStringLiteral("admin_recharge"), 50000, true, now - 12 * 24 * hour);
        r.f.ledger().book(a, QStringLiteral("red_packet_send"), 888, false, now - 4 * 24 * hour, QStringLiteral("恭喜发财"));
        r.f.ledger().book(a, QStringLiteral("recharge_rejected"), 10000, false, now - 30 * hour,
                          QStringLiteral("付款截图与金额不符，请重新上传清晰的截图后再次提交"));
        r.f.ledger().book(a, QStringLiteral("refund"), 500, true, now - 2 * hour);
        r.f.ledger().book(a, QStringLiteral("withdraw"), 5000, false, now - hour);
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("preferences.json")));
        auto *wallet = new WalletPage(false, r.wallet, r.f.alice_, &prefs);
        (void)r.nav->push(wallet, ui::PageKind::none);
        const auto bill = wallet->balanceCard()->findChildren<QAbstractButton *>();
        QAbstractButton *button = nullptr;
        // The card may hold several buttons, so the one wanted is picked by its text; a changed
        // label fails at the check below.
        for (QAbstractButton *b : bill)
            if (b->text() == QStringLiteral("账单")) button = b;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return dynamic_cast<TransactionListPage *>(r.nav->topPage()); }, 3000));
        auto *page = static_cast<TransactionListPage *>(r.nav->topPage());
        QVERIFY(QTest::qWaitFor([&] { return page->rows()->entries().size() == 5; }, 5000));
        // The newest entry comes first: the withdrawal is one hour old, and the other four are
        // older.
        QCOMPARE(page->rows()->entries()[0].type, TransactionType::withdraw);
        // Fake time lets the page change finish, then the real wait lets the widgets repaint
        // before the grab.
        r.clock.advance(600);
        QTest::qWait(50);
        saveGrab(&r.root, QStringLiteral("transaction_list_page"));
    }
};

LIRUNE_TEST_MAIN(TransactionListPageTest)
#include "transaction_list_page_test.moc"
