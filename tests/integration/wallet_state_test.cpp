// WalletNotifier against the test backend: one payment at a time, the locked
// wallet, account reloads, the bill's paging, and a notifier discarded by
// logout while its requests still run.
#include "core/di/app_container.h"
#include "features/wallet/providers/wallet_provider.h"
#include "test_main.h"
#include "wallet_fixture.h"

using namespace lirune;
using namespace lirune::test;

// Each test, and each data row, runs against a backend of its own with a funded alice. Payments
// and loads are coroutines: QCoro::waitFor runs one to its end, while a task kept in a variable
// stays under way as the test goes on. Checks pair the notifier's state with the server's request
// counts, which tell a refusal made locally from one that came after a request was sent.
class WalletStateTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WalletFixture> f;
    // Works on the alice_ service owned by f, so it is declared after f and released before it.
    std::shared_ptr<WalletNotifier> wallet;

    // Counts requests that reached the server, so 0 after a failed call proves the notifier
    // refused by itself.
    int sends() const { return f->be.server.requestCount(QStringLiteral("/wallet/red-packet/send")); }
    int transfers() const { return f->be.server.requestCount(QStringLiteral("/wallet/transfer/send")); }
    int accountLoads() const { return f->be.server.requestCount(QStringLiteral("/wallet"), "GET"); }
    // The fallback text lets a missing error fail a comparison with a readable value instead of
    // reading an empty optional.
    QString error() const { return wallet->state().error.value_or(QStringLiteral("<none>")); }

    // `count` bill entries for alice (oldest first).
    void bill(int count) {
        auto &a = f->account(f->alice);
        // Amounts rise by one cent per entry so that each can be told apart: bill(25) books 100 to
        // 124 cents, and the newest is 124.
        for (int i = 0; i < count; ++i)
            f->ledger().book(a, QStringLiteral("recharge"), 100 + i, true, f->be.server.store().nowUs());
    }

private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }
    void init() {
        f = std::make_unique<WalletFixture>();
        QVERIFY(f->start());
        // The balances expected below start from these 10000 cents.
        f->fund(f->alice, 10000);
        wallet = std::make_shared<WalletNotifier>(f->alice_);
    }
    void cleanup() {
        // The notifier goes first because it still refers to the fixture's service.
        wallet.reset();
        f.reset();
    }

    // A second red packet or transfer while the first is under way is
    // refused at once with nothing sent; the first goes on.
    void onePaymentAtATime() {
        // The late answer keeps the first payment open while the next two are tried.
        f->be.server.delayNext("POST", QStringLiteral("/wallet/red-packet/send"), 300);
        auto first = wallet->sendRedPacket(f->group, RedPacketType::normal, Money::fromCents(100), 1, QString(),
                                           QStringLiteral("012345"));
        // Makes sure the first request has arrived before the second attempt, so the final count
        // of 1 can only be the first payment's.
        QVERIFY(f->be.server.waitForRequests(QStringLiteral("/wallet/red-packet/send"), 1));
        QVERIFY(wallet->isBusy());
        const auto second = QCoro::waitFor(wallet->sendRedPacket(f->group, RedPacketType::normal,
                                                                   Money::fromCents(100), 1, QString(),
                                                                   QStringLiteral("012345")));
        QVERIFY(!second);
        QCOMPARE(error(), QStringLiteral("操作进行中，请稍候"));
        const auto third = QCoro::waitFor(wallet->transfer(f->bob.idText(), Money::fromCents(1), std::nullopt,
                                                             QStringLiteral("012345")));
        QVERIFY(!third);
        // The transfer was stopped by a running red packet: both kinds of payment share one busy
        // state.
        QCOMPARE(transfers(), 0);
        const auto done = QCoro::waitFor(std::move(first));
        QVERIFY(done);
        QCOMPARE(sends(), 1);
        QVERIFY(!wallet->isBusy());
        // The reload after the payment cleared the error and holds the new balance.
        QVERIFY(!wallet->state().error);
        // 10000 less the packet's 100 cents.
        QCOMPARE(wallet->state().wallet->balance.cents, qint64(9900));
    }

    // A locked account refuses payments without a request; recharges and
    // withdraw requests still go to the server.
    void lockedWalletRefusesPayments() {
        // Set straight in the server's account, so the notifier learns of the lock only through
        // the load that follows.
        f->account(f->alice).locked = true;
        QCoro::waitFor(wallet->loadWallet());
        QVERIFY(wallet->state().wallet->isLocked);
        QVERIFY(!QCoro::waitFor(wallet->sendRedPacket(f->group, RedPacketType::normal, Money::fromCents(100), 1,
                                                     QString(), QStringLiteral("012345"))));
        QCOMPARE(error(), QStringLiteral("钱包已锁定"));
        QVERIFY(!QCoro::waitFor(wallet->transfer(f->bob.idText(), Money::fromCents(1), std::nullopt, QStringLiteral("012345"))));
        QCOMPARE(sends() + transfers(), 0);
        QVERIFY(QCoro::waitFor(wallet->recharge(Money::fromCents(500))));
        QCOMPARE(f->be.server.requestCount(QStringLiteral("/wallet/recharge")), 1);
        // This also returns false, but the count below shows that the request went out, so the
        // local lock check did not stop it.
        QVERIFY(!QCoro::waitFor(wallet->createWithdrawRequest(1, Money::fromCents(100), QStringLiteral("{}"), QStringLiteral("012345"))));
        QCOMPARE(f->be.server.requestCount(QStringLiteral("/wallet/withdraw")), 1);
        QVERIFY(!wallet->isBusy());
    }

    // An account not loaded yet does not block.
    void unloadedAccountDoesNotBlock() {
        // False means there is no objection to paying.
        QVERIFY(!wallet->_checkOperability());
        // Names bob by uuid where the other tests pass idText(); the transfer takes either form.
        const auto tf = QCoro::waitFor(wallet->transfer(f->bob.uuid, Money::fromCents(250), QStringLiteral("饭钱"),
                                                          QStringLiteral("012345")));
        QVERIFY(tf);
        QCOMPARE(tf->amount.cents, qint64(250));
        QCOMPARE(tf->remark, std::optional<QString>(QStringLiteral("饭钱")));
        // Nothing was loaded before the transfer, so this balance comes from the reload after it:
        // 10000 - 250 = 9750.
        QCOMPARE(wallet->state().wallet->balance.cents, qint64(9750));
    }

    // A refusal shows the server's message and frees the next payment.
    void refusedPaymentKeepsTheServersMessage() {
        QVERIFY(!QCoro::waitFor(wallet->transfer(f->bob.idText(), Money::fromCents(1), std::nullopt, QStringLiteral("111111"))));
        QCOMPARE(error(), QStringLiteral("支付密码错误"));
        QVERIFY(!wallet->isBusy());
        // A refused payment does not reload the account; only a successful one does.
        QCOMPARE(accountLoads(), 0);
        QVERIFY(QCoro::waitFor(wallet->transfer(f->bob.idText(), Money::fromCents(1), std::nullopt, QStringLiteral("012345"))));
    }

    // The request arrives but its answer is lost. The notifier reports a failure, frees itself and
    // does not send again on its own: one request in all, as a silent repeat could pay twice.
    void lostPaymentAnswerIsAFailure() {
        f->be.server.dropAnswerNext("POST", QStringLiteral("/wallet/transfer/send"));
        QVERIFY(!QCoro::waitFor(wallet->transfer(f->bob.idText(), Money::fromCents(1), std::nullopt, QStringLiteral("012345"))));
        QCOMPARE(transfers(), 1);
        QVERIFY(wallet->state().error);
        QVERIFY(!wallet->isBusy());
    }

    // A second load returns at once while one is running, even when called with true, so three
    // calls make one request.
    void loadWhileLoadingSendsNothing() {
        f->be.server.delayNext("GET", QStringLiteral("/wallet"), 300);
        auto first = wallet->loadWallet();
        // Already set when the call returns, before any answer, which is what lets the next two
        // calls see a load in progress.
        QVERIFY(wallet->state().isLoading);
        QCoro::waitFor(wallet->loadWallet());
        QCoro::waitFor(wallet->loadWallet(true));
        QCoro::waitFor(std::move(first));
        QCOMPARE(accountLoads(), 1);
        QVERIFY(!wallet->state().isLoading);
        QCOMPARE(wallet->state().wallet->balance.cents, qint64(10000));
    }

    // Success without data: the server's message, the account kept.
    void answerWithoutDataKeepsTheAccount() {
        QCoro::waitFor(wallet->loadWallet());
        f->be.server.failNext("GET", QStringLiteral("/wallet"), 200, R"({"code":0,"message":"稍后再试"})");
        QCoro::waitFor(wallet->loadWallet());
        QCOMPARE(error(), QStringLiteral("稍后再试"));
        QCOMPARE(wallet->state().wallet->balance.cents, qint64(10000));
        QVERIFY(!wallet->state().isLoading);
    }

    // Paging stops after a page of fewer than 20 entries; a plain load starts over.
    void billPaging_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("moreAfterFirst");
        QTest::addColumn<int>("pageRequests");
        QTest::addColumn<int>("listed");
        // 19 is fewer than 20, so the first page is known to be the last and loading more sends
        // nothing.
        QTest::newRow("19") << 19 << false << 1 << 19;
        // A full page cannot show that it was the last, so a second request is made and finds
        // nothing.
        QTest::newRow("20 then an empty page") << 20 << true << 2 << 20;
        // Two full pages of 20 are listed; the remaining 5 are left because the test asks for more
        // only once.
        QTest::newRow("45") << 45 << true << 2 << 40;
    }
    void billPaging() {
        QFETCH(int, entries);
        QFETCH(bool, moreAfterFirst);
        QFETCH(int, pageRequests);
        QFETCH(int, listed);
        bill(entries);
        QCoro::waitFor(wallet->loadTransactions());
        QCOMPARE(wallet->state().hasMoreTransactions, moreAfterFirst);
        QCoro::waitFor(wallet->loadTransactions(true));
        QCOMPARE(f->be.server.requestCount(QStringLiteral("/wallet/transactions")), pageRequests);
        QCOMPARE(wallet->state().transactions.size(), listed);
        // With 45 entries this is 144 cents. It still holds after the second page, so later pages
        // are added at the end.
        QCOMPARE(wallet->state().transactions.first().amount.cents, qint64(100 + entries - 1)); // newest first
        QCoro::waitFor(wallet->loadTransactions());
        QCOMPARE(f->be.server.lastRequest(QStringLiteral("/wallet/transactions"))->queryValue(QStringLiteral("page")),
                 QStringLiteral("1"));
        // The plain load replaces the list instead of adding to it: 45 entries go from 40 listed
        // back to 20.
        QCOMPARE(wallet->state().transactions.size(), std::min(entries, 20));
        QCOMPARE(wallet->state().transactionPage, qint64(1));
    }

    // The page number moves on only when a page arrives. After the failure it is still 1, so the
    // retry asks for page 2 again and no entries are skipped.
    void failedNextPageKeepsTheList() {
        bill(25);
        QCoro::waitFor(wallet->loadTransactions());
        f->be.server.failNext("GET", QStringLiteral("/wallet/transactions"), 500);
        QCoro::waitFor(wallet->loadTransactions(true));
        QCOMPARE(wallet->state().transactions.size(), 20);
        QCOMPARE(wallet->state().transactionPage, qint64(1));
        QVERIFY(wallet->state().error);
        QCoro::waitFor(wallet->loadTransactions(true));
        QCOMPARE(f->be.server.lastRequest(QStringLiteral("/wallet/transactions"))->queryValue(QStringLiteral("page")),
                 QStringLiteral("2"));
        // The 20 kept entries plus the 5 of page 2; the success also clears the error.
        QCOMPARE(wallet->state().transactions.size(), 25);
        QVERIFY(!wallet->state().error);
    }

    // A refresh while the next page is still loading shows the first page:
    // the late page of the discarded list is dropped.
    void refreshDuringLoadMore() {
        bill(25);
        QCoro::waitFor(wallet->loadTransactions());
        f->be.server.delayNext("GET", QStringLiteral("/wallet/transactions"), 300);
        // Left running on purpose: its page of 5 arrives after the refresh has thrown away the
        // list it belongs to.
        auto more = wallet->loadTransactions(true);
        QVERIFY(wallet->state().isTransactionsLoading);
        auto refreshing = wallet->refresh();
        // The refresh empties the list before its first answer, and the page load still under way
        // does not hold it back.
        QVERIFY(wallet->state().transactions.isEmpty());
        QCoro::waitFor(std::move(refreshing));
        QCoro::waitFor(std::move(more));
        // Adding the late page would make this 25.
        QCOMPARE(wallet->state().transactions.size(), 20);
        QCOMPARE(wallet->state().transactionPage, qint64(1));
        // The late page has only 5 entries and would have ended the paging had it been applied.
        QVERIFY(wallet->state().hasMoreTransactions);
        QVERIFY(!wallet->state().isTransactionsLoading);
    }

    // Checking the password gives its result only through the return value. The refused transfer
    // comes first so that there is an error in the state which a check could wrongly clear or
    // replace.
    void verifyLeavesTheState() {
        QVERIFY(!QCoro::waitFor(wallet->transfer(f->bob.idText(), Money::fromCents(1), std::nullopt, QStringLiteral("111111"))));
        const QString before = error();
        QVERIFY(!QCoro::waitFor(wallet->verifyPayPassword(QStringLiteral("222222"))));
        QVERIFY(QCoro::waitFor(wallet->verifyPayPassword(QStringLiteral("012345"))));
        QCOMPARE(error(), before);
        // A "valid" of the wrong kind answers false and is logged.
        f->be.server.failNext("POST", QStringLiteral("/wallet/verify-password"), 200, R"({"code":0,"data":{"valid":"yes"}})");
        QVERIFY(!QCoro::waitFor(wallet->verifyPayPassword(QStringLiteral("012345"))));
        QVERIFY(logContains(QStringLiteral("[Wallet] Verify pay password error: ")));
        // The lines are joined so that one search covers the whole captured log, including the
        // error just logged.
        QVERIFY(!capturedLog().join(QLatin1Char('\n')).contains(QLatin1String("012345")));
    }

    void plainOperationsReloadTheAccount() {
        // The new password comes first, the current one second. From here on the current one is
        // the new value, so the next call fails on its second argument and reloads nothing.
        QVERIFY(QCoro::waitFor(wallet->setPayPassword(QStringLiteral("222222"), QStringLiteral("012345"))));
        QCOMPARE(accountLoads(), 1);
        QVERIFY(!QCoro::waitFor(wallet->setPayPassword(QStringLiteral("333333"), QStringLiteral("000000"))));
        QCOMPARE(error(), QStringLiteral("原支付密码错误"));
        QCOMPARE(accountLoads(), 1);
    }

    // Logout discards the notifier: a payment still running on it ends
    // without touching the next account's state.
    void logoutDiscardsTheState() {
        AppContainer c;
        // Makes the container build its notifiers on alice's service, so their requests reach this
        // test's backend.
        c.override(walletServiceProvider, f->alice_);
        // Holding this pointer keeps the old notifier alive after the container drops it, so the
        // two can be compared and the payment can finish.
        auto old = c.read(walletProvider);
        QCoro::waitFor(old->loadWallet());
        f->be.server.delayNext("POST", QStringLiteral("/wallet/transfer/send"), 300);
        auto running = old->transfer(f->bob.idText(), Money::fromCents(100), std::nullopt, QStringLiteral("012345"));
        // The payment must be on its way before the invalidation; otherwise the test would not
        // cover an answer that comes back to a discarded notifier.
        QVERIFY(f->be.server.waitForRequests(QStringLiteral("/wallet/transfer/send"), 1));
        c.invalidate(walletProvider);
        auto fresh = c.read(walletProvider);
        QVERIFY(fresh.get() != old.get());
        QVERIFY(!fresh->state().wallet);
        QVERIFY(!fresh->isBusy());
        QCoro::waitFor(std::move(running));
        QVERIFY(!fresh->state().wallet);
        QVERIFY(!fresh->state().error);
        // The one load is the explicit one above. A payment on a live notifier would have added a
        // second.
        QCOMPARE(accountLoads(), 1); // no reload for the discarded state
    }
};

LIRUNE_TEST_MAIN(WalletStateTest)
#include "wallet_state_test.moc"
