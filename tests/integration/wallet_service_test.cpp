// WalletService against the test backend: request bodies as the server
// received them, answer shapes, path ids, payments that are sent once, and the
// backend's ledger in cents with its refusals.
#include "test_main.h"
#include "wallet_fixture.h"

#include <functional>

using namespace lirune;
using namespace lirune::test;

namespace {

using Call = std::function<void(WalletFixture &)>;
using Refusal = std::function<std::pair<qint64, QString>(WalletFixture &)>;

// Reduces an answered response to the code and message that the rows of refusals() return. It
// takes a finished response, so callers run the task through answer() first.
template <class T>
std::pair<qint64, QString> seenOf(const ApiResponse<T> &r) {
    return {r.code, r.message};
}

// Takes the task by value and moves it into answer(), then keeps only the code. Message and data
// are dropped, so a test that needs the record calls answer() itself.
template <class T>
qint64 codeOf(QCoro::Task<ApiResponse<T>> task) {
    return answer(std::move(task)).code;
}

} // namespace

// QTest::addColumn and QFETCH pass values through Qt's metatype system, which does not know these
// std::function types until they are declared. The macro specialises a Qt template and so has to
// stand outside the namespace above.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Refusal)

class WalletServiceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WalletFixture> f;

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // balances, locks or requests left by another.
    void init() {
        f = std::make_unique<WalletFixture>();
        QVERIFY(f->start());
        // Alice starts with 10000 cents and the pay password 012345, and the balances expected
        // below count from there. Bob and Carol are not funded and have no pay password, which the
        // row for a first pay password relies on.
        f->fund(f->alice, 10000);
    }
    // Runs after a failed test as well. The fixture's destructor body disposes the clients while
    // all members still exist; the members then go in reverse order of declaration, so the backend
    // outlives the services and clients that talk to it.
    void cleanup() { f.reset(); }

    // Keys of each request body in the order sent; a key under a condition is
    // left out exactly when the condition fails (an empty text is still sent).
    void bodyKeys_data() {
        // The columns must be added before the first row, and each row streams its values in this
        // same order and with these types.
        QTest::addColumn<QString>("path");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QStringList>("keys");
        // The rows of this table drop the result of codeOf: only the request that reached the
        // server is checked, so a row can pass even when the server refuses the call.
        QTest::newRow("recharge") << "/wallet/recharge"
                                  << Call([](WalletFixture &w) { codeOf(w.alice_->recharge(Money::fromCents(100))); })
                                  << QStringList{"amount"};
        // The two optional fields follow different conditions. The proof is left out because it is
        // nullopt, the remark because its text is empty.
        QTest::newRow("recharge order, no proof, empty remark")
            << "/wallet/recharge-order"
            << Call([](WalletFixture &w) { codeOf(w.alice_->createRechargeOrder(3, Money::fromCents(100), std::nullopt, QString())); })
            << QStringList{"method_id", "amount"};
        // Here the proof is an empty string rather than nullopt, and its key is sent. Together
        // with the row above this pins the proof to presence, not to content.
        QTest::newRow("recharge order, empty proof, remark")
            << "/wallet/recharge-order"
            << Call([](WalletFixture &w) { codeOf(w.alice_->createRechargeOrder(3, Money::fromCents(100), QString(), QStringLiteral("r"))); })
            << QStringList{"method_id", "amount", "proof_image", "remark"};
        QTest::newRow("withdraw") << "/wallet/withdraw"
                                  << Call([](WalletFixture &w) { codeOf(w.alice_->createWithdrawRequest(1, Money::fromCents(100), QStringLiteral("{}"), QStringLiteral("012345"))); })
                                  << QStringList{"method_id", "amount", "form_data", "pay_password"};
        // Bob makes this call because he has no pay password yet. Without an old password the key
        // old_password is left out, not sent as null or empty.
        QTest::newRow("first pay password") << "/wallet/pay-password"
                                            << Call([](WalletFixture &w) { codeOf(w.bob_->setPayPassword(QStringLiteral("000000"), std::nullopt)); })
                                            << QStringList{"password"};
        QTest::newRow("changed pay password") << "/wallet/pay-password"
                                              << Call([](WalletFixture &w) { codeOf(w.alice_->setPayPassword(QStringLiteral("111111"), QStringLiteral("012345"))); })
                                              << QStringList{"password", "old_password"};
        QTest::newRow("verify") << "/wallet/verify-password"
                                << Call([](WalletFixture &w) { codeOf(w.alice_->verifyPayPassword(QStringLiteral("012345"))); })
                                << QStringList{"password"};
        // The message is empty and its key is still expected, unlike the empty remark of a
        // recharge order.
        QTest::newRow("red packet") << "/wallet/red-packet/send"
                                    << Call([](WalletFixture &w) { codeOf(w.alice_->sendRedPacket(w.group, RedPacketType::lucky, Money::fromCents(300), 3, QString(), QStringLiteral("012345"))); })
                                    << QStringList{"chat_id", "type", "total_amount", "total_count", "message", "pay_password"};
        // A transfer's remark goes by presence: the empty text here is sent, and nullopt in the
        // next row leaves the key out.
        QTest::newRow("transfer, empty remark") << "/wallet/transfer/send"
                                                << Call([](WalletFixture &w) { codeOf(w.alice_->transfer(w.bob.idText(), Money::fromCents(100), QString(), QStringLiteral("012345"))); })
                                                << QStringList{"receiver_id", "amount", "remark", "pay_password"};
        QTest::newRow("transfer, no remark") << "/wallet/transfer/send"
                                             << Call([](WalletFixture &w) { codeOf(w.alice_->transfer(w.bob.idText(), Money::fromCents(100), std::nullopt, QStringLiteral("012345"))); })
                                             << QStringList{"receiver_id", "amount", "pay_password"};
    }
    // Comparing the lists checks the order of the keys as well as the set. The count of one comes
    // first, so a call that sent nothing or sent twice fails there and not on a confusing list of
    // keys.
    void bodyKeys() {
        QFETCH(QString, path);
        QFETCH(Call, call);
        QFETCH(QStringList, keys);
        call(*f);
        QCOMPARE(f->be.server.requestCount(path), 1);
        QCOMPARE(f->lastKeys(path), keys);
    }

    // Amounts go out as yuan numbers written as decimals; the whole sum of a
    // red packet, never a share times the count.
    void bodyValues() {
        // 1000 cents in 4 shares must go out as 10.0. A client that sent the share would write
        // 2.5, and one that multiplied the total by the count would write 40.0.
        const auto rp = answer(f->alice_->sendRedPacket(f->group, RedPacketType::normal, Money::fromCents(1000), 4,
                                                         QStringLiteral("hi"), QStringLiteral("012345")));
        QCOMPARE(rp.code, qint64(0));
        const QByteArray body = f->lastBody(QStringLiteral("/wallet/red-packet/send"));
        // The body is compared as bytes, not as parsed JSON, so the order of the keys and the form
        // of the number (10.0, not 10) are part of the expectation.
        const QByteArray expected = QStringLiteral("{\"chat_id\":\"%1\",\"type\":\"normal\",\"total_amount\":10.0,"
                                                   "\"total_count\":4,\"message\":\"hi\",\"pay_password\":\"012345\"}")
                                        .arg(f->group)
                                        .toUtf8();
        QCOMPARE(body, expected);
        // The sender pays the whole sum when sending, before anyone claims: 10000 - 1000 = 9000.
        QCOMPARE(f->balance(f->alice), qint64(9000));
        QCOMPARE(rp.data->totalAmount.cents, qint64(1000));
        QCOMPARE(rp.data->remainingCount, qint64(4));

        // One cent is the smallest amount and has to appear as 0.01, with no exponent or rounding
        // tail. The receiver is given by uuid here and must reach the body unchanged; the balance
        // then falls from 9000 to 8999.
        codeOf(f->alice_->transfer(f->bob.uuid, Money::fromCents(1), QStringLiteral("x"), QStringLiteral("012345")));
        QCOMPARE(f->lastBody(QStringLiteral("/wallet/transfer/send")),
                 QStringLiteral("{\"receiver_id\":\"%1\",\"amount\":0.01,\"remark\":\"x\",\"pay_password\":\"012345\"}")
                     .arg(f->bob.uuid)
                     .toUtf8());
        QCOMPARE(f->balance(f->alice), qint64(8999));
    }

    void itemActionsHaveNoBody() {
        // The item is created by Alice and acted on by Bob, since the ledger refuses a sender who
        // claims in a private chat or accepts the own transfer.
        const auto rp = answer(f->alice_->sendRedPacket(f->privateChat, RedPacketType::normal, Money::fromCents(100), 1,
                                                         QString(), QStringLiteral("012345")));
        QVERIFY(rp.data);
        QCOMPARE(codeOf(f->bob_->claimRedPacket(rp.data->id)), qint64(0));
        const auto tf = answer(f->alice_->transfer(f->bob.idText(), Money::fromCents(100), std::nullopt, QStringLiteral("012345")));
        QVERIFY(tf.data);
        QCOMPARE(codeOf(f->bob_->acceptTransfer(tf.data->id)), qint64(0));
        // The paths are built from the ids the server gave out. The body must be empty bytes, so
        // even an empty JSON object would fail.
        for (const QString &path : {QStringLiteral("/wallet/red-packet/%1/claim").arg(rp.data->id),
                                    QStringLiteral("/wallet/transfer/%1/accept").arg(tf.data->id)}) {
            const auto r = f->be.server.lastRequest(path);
            QVERIFY2(r, qPrintable(path));
            QCOMPARE(r->body, QByteArray());
        }
    }

    // The bill reads an object with "list" or the array itself; the channel
    // and order lists read a bare array only; anything else is (-1, "发生未知错误").
    void listShapes_data() {
        // A size of -1 stands for a response without data, which keeps a failed read apart from a
        // list that was read and is empty (size 0).
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<qint64>("size");
        // A null list and an object without the key, as in the next row, both count as an empty
        // bill and not as an error.
        QTest::newRow("bill list null") << "/wallet/transactions" << QByteArray(R"({"list":null})") << qint64(0) << qint64(0);
        QTest::newRow("bill empty object") << "/wallet/transactions" << QByteArray("{}") << qint64(0) << qint64(0);
        QTest::newRow("bill empty array") << "/wallet/transactions" << QByteArray("[]") << qint64(0) << qint64(0);
        QTest::newRow("bill in list") << "/wallet/transactions" << QByteArray(R"({"list":[{"id":1,"type":"refund","amount":2}],"total":1})") << qint64(0) << qint64(1);
        // Entries with nothing but an id are accepted, so missing fields do not fail the bill. A
        // field of the wrong type does, as the row with a text amount shows.
        QTest::newRow("bill bare") << "/wallet/transactions" << QByteArray(R"([{"id":1},{"id":2}])") << qint64(0) << qint64(2);
        QTest::newRow("bill text") << "/wallet/transactions" << QByteArray(R"("none")") << qint64(-1) << qint64(-1);
        QTest::newRow("bill list text") << "/wallet/transactions" << QByteArray(R"({"list":"x"})") << qint64(-1) << qint64(-1);
        // One entry that cannot be read fails the whole answer; it is not skipped with the rest of
        // the list kept.
        QTest::newRow("bill bad entry") << "/wallet/transactions" << QByteArray(R"([{"amount":"1"}])") << qint64(-1) << qint64(-1);
        QTest::newRow("recharge methods bare") << "/wallet/recharge-methods" << QByteArray(R"([{"id":1,"name":"A"}])") << qint64(0) << qint64(1);
        // The wrapped form fails even though its list is empty, because this endpoint takes a bare
        // array only. The same data would be a good bill.
        QTest::newRow("recharge methods wrapped") << "/wallet/recharge-methods" << QByteArray(R"({"list":[]})") << qint64(-1) << qint64(-1);
        QTest::newRow("withdraw methods wrapped") << "/wallet/withdraw/methods" << QByteArray(R"({"list":[{"id":1}]})") << qint64(-1) << qint64(-1);
        QTest::newRow("orders bare") << "/wallet/recharge-orders" << QByteArray(R"([{"id":"a","status":"pending"}])") << qint64(0) << qint64(1);
        QTest::newRow("orders not objects") << "/wallet/recharge-orders" << QByteArray("[1]") << qint64(-1) << qint64(-1);
        QTest::newRow("orders wrapped") << "/wallet/recharge-orders" << QByteArray(R"({"list":[]})") << qint64(-1) << qint64(-1);
    }
    void listShapes() {
        QFETCH(QString, path);
        QFETCH(QByteArray, data);
        QFETCH(qint64, code);
        QFETCH(qint64, size);
        // The prepared answer is a success at both levels, HTTP 200 and code 0, with the row's
        // data spliced in as raw JSON. An expected -1 can therefore come only from the client
        // failing to read the data.
        f->be.server.failNext("GET", path, 200, QByteArray(R"({"code":0,"message":"ok","data":)") + data + "}");
        qint64 gotCode = 0, gotSize = -1;
        QString message;
        // The lambda is generic because each service call answers with its own response type.
        // gotSize keeps its initial -1 when the response carries no data.
        auto take = [&](auto r) {
            gotCode = r.code;
            message = r.message;
            if (r.data) gotSize = r.data->size();
        };
        // The path of the row picks the method to call. A path that matches none of the three
        // comparisons falls through to getRechargeOrders, so a row for another endpoint needs a
        // branch of its own here.
        if (path == QLatin1String("/wallet/transactions")) take(answer(f->alice_->getTransactions(1)));
        else if (path == QLatin1String("/wallet/recharge-methods")) take(answer(f->alice_->getRechargeMethods()));
        else if (path == QLatin1String("/wallet/withdraw/methods")) take(answer(f->alice_->getWithdrawMethods()));
        else take(answer(f->alice_->getRechargeOrders()));
        QCOMPARE(gotCode, code);
        QCOMPARE(gotSize, size);
        if (code == -1) QCOMPARE(message, QStringLiteral("发生未知错误"));
    }

    // The caller chooses only the page, which is passed on as given; the page size comes from the
    // service.
    void billQueryAsksPagesOfTwenty() {
        codeOf(f->alice_->getTransactions(3));
        const auto r = f->be.server.lastRequest(QStringLiteral("/wallet/transactions"));
        QCOMPARE(r->queryValue(QStringLiteral("page")), QStringLiteral("3"));
        QCOMPARE(r->queryValue(QStringLiteral("page_size")), QStringLiteral("20"));
    }

    void walletWithTextBalanceFails() {
        // The balance is a JSON string instead of a number. The read has to fail as a whole and
        // must not present the wallet with a balance of zero.
        f->be.server.failNext("GET", QStringLiteral("/wallet"), 200, R"({"code":0,"message":"","data":{"id":1,"balance":"9.5"}})");
        const auto r = answer(f->alice_->getWallet());
        QCOMPARE(r.code, qint64(-1));
        QCOMPARE(r.message, QStringLiteral("发生未知错误"));
        // The prepared answer served one request only, so this second read reaches the real
        // account and shows what fund() put there.
        const auto ok = answer(f->alice_->getWallet());
        QCOMPARE(ok.data->balance.cents, qint64(10000));
        QVERIFY(ok.data->hasPayPassword);
    }

    // "valid" is read only from a success: code 0 without data is false with
    // code 0; a refusal keeps its code and message and is false.
    void verifyAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("valid");
        QTest::newRow("no data") << QByteArray(R"({"code":0,"message":"ok"})") << qint64(0) << false;
        QTest::newRow("valid") << QByteArray(R"({"code":0,"data":{"valid":true}})") << qint64(0) << true;
        QTest::newRow("no key") << QByteArray(R"({"code":0,"data":{}})") << qint64(0) << false;
        QTest::newRow("data not object") << QByteArray(R"({"code":0,"data":[true]})") << qint64(0) << false;
        // The data says valid, but the code is a refusal, and the refusal wins. Reading the data
        // without looking at the code would let this row through as true.
        QTest::newRow("refused but valid") << QByteArray(R"({"code":7,"message":"locked","data":{"valid":true}})") << qint64(7) << false;
    }
    void verifyAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, code);
        QFETCH(bool, valid);
        f->be.server.failNext("POST", QStringLiteral("/wallet/verify-password"), 200, body);
        const auto r = answer(f->alice_->verifyPayPassword(QStringLiteral("012345")));
        QCOMPARE(r.code, code);
        // The fallback is the opposite of the expected value, so a response without data fails in
        // every row. If false is expected and data is missing, value_or gives true and the
        // comparison breaks; a refusal must thus carry an explicit false.
        QCOMPARE(r.data.value_or(!valid), valid);
    }

    // Ids from message content go into the path as one encoded segment;
    // ids that cannot be one are refused without a request.
    void pathIds() {
        // The slashes become %2F, so the id stays one segment below red-packet and the server
        // answers 404. Left as they are, the dots and slashes could lead the request to another
        // endpoint.
        codeOf(f->alice_->getRedPacket(QStringLiteral("../user/me")));
        const auto r = f->be.server.requests().last();
        QCOMPARE(r.path, QStringLiteral("/api/v1/wallet/red-packet/..%2Fuser%2Fme"));
        QCOMPARE(r.status, 404);
        const int before = f->be.server.requests().size();
        // Percent-encoding leaves dots unchanged, so "." and ".." would still act as path steps,
        // and an empty id would leave no segment at all. These three are refused by the client
        // before sending.
        for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
            const auto claim = answer(f->alice_->claimRedPacket(bad));
            QCOMPARE(claim.code, qint64(-1));
            QCOMPARE(claim.message, QStringLiteral("请求参数无效"));
            QCOMPARE(answer(f->alice_->acceptTransfer(bad)).code, qint64(-1));
            QCOMPARE(answer(f->alice_->rejectTransfer(bad)).code, qint64(-1));
            QCOMPARE(answer(f->alice_->getTransfer(bad)).code, qint64(-1));
        }
        // The unchanged total shows that none of the twelve calls in the loop, four for each of
        // three ids, reached the server.
        QCOMPARE(f->be.server.requests().size(), before);
    }

    // A payment whose answer is lost after the server booked it is not sent
    // again: the server cannot tell a repeat from a second payment.
    void paymentsAreSentOnce_data() {
        // The expected -1 is checked inside each lambda. A failing QCOMPARE there leaves only the
        // lambda, but the failure is recorded and the row still counts as failed.
        QTest::addColumn<QString>("path");
        QTest::addColumn<Call>("call");
        QTest::newRow("red packet") << "/wallet/red-packet/send"
                                    << Call([](WalletFixture &w) { QCOMPARE(codeOf(w.alice_->sendRedPacket(w.privateChat, RedPacketType::normal, Money::fromCents(500), 1, QString(), QStringLiteral("012345"))), qint64(-1)); });
        QTest::newRow("transfer") << "/wallet/transfer/send"
                                  << Call([](WalletFixture &w) { QCOMPARE(codeOf(w.alice_->transfer(w.bob.idText(), Money::fromCents(500), std::nullopt, QStringLiteral("012345"))), qint64(-1)); });
        QTest::newRow("withdraw") << "/wallet/withdraw"
                                  << Call([](WalletFixture &w) {
                                         // The ledger needs a method with the id 1 for the request
                                         // to be booked. The fee of 0 keeps the change of the
                                         // balance at exactly the 500 cents that the test
                                         // compares.
                                         w.ledger().withdrawMethods = parseTestJson(R"([{"id":1,"name":"Bank","fee":0}])");
                                         QCOMPARE(codeOf(w.alice_->createWithdrawRequest(1, Money::fromCents(500), QStringLiteral("{}"), QStringLiteral("012345"))), qint64(-1));
                                     });
        QTest::newRow("recharge") << "/wallet/recharge"
                                  << Call([](WalletFixture &w) { QCOMPARE(codeOf(w.alice_->recharge(Money::fromCents(500))), qint64(-1)); });
    }
    void paymentsAreSentOnce() {
        QFETCH(QString, path);
        QFETCH(Call, call);
        // The server handles the request and only its answer is lost, so the client sees a failure
        // although the money has moved.
        f->be.server.dropAnswerNext("POST", path);
        call(*f);
        QCOMPARE(f->be.server.requestCount(path), 1);
        // Booked exactly once on the server.
        const qint64 moved = f->balance(f->alice) - 10000;
        // A recharge raises the balance to 10500 and the other payments lower it to 9500, hence
        // the absolute value. A payment booked twice would show 1000, one not booked 0.
        QCOMPARE(std::abs(moved), qint64(500));
    }

    // Claiming and accepting follow the same rule as the payments. Both items are created first,
    // because the dropped answers are set up for paths that contain their ids.
    void itemActionsAreSentOnce() {
        const auto rp = answer(f->alice_->sendRedPacket(f->group, RedPacketType::normal, Money::fromCents(200), 2,
                                                         QString(), QStringLiteral("012345")));
        const auto tf = answer(f->alice_->transfer(f->bob.idText(), Money::fromCents(300), std::nullopt, QStringLiteral("012345")));
        const QString claim = QStringLiteral("/wallet/red-packet/%1/claim").arg(rp.data->id);
        const QString accept = QStringLiteral("/wallet/transfer/%1/accept").arg(tf.data->id);
        f->be.server.dropAnswerNext("POST", claim);
        f->be.server.dropAnswerNext("POST", accept);
        QCOMPARE(codeOf(f->bob_->claimRedPacket(rp.data->id)), qint64(-1));
        QCOMPARE(codeOf(f->bob_->acceptTransfer(tf.data->id)), qint64(-1));
        QCOMPARE(f->be.server.requestCount(claim), 1);
        QCOMPARE(f->be.server.requestCount(accept), 1);
        // Bob gets one share of 200 / 2 = 100 cents and the transfer of 300, although he saw both
        // calls fail.
        QCOMPARE(f->balance(f->bob), qint64(100 + 300));
    }

    // The same lost answer on a plain read is asked again (the rule the payments opt out of).
    void readsAreRetried() {
        f->be.server.dropNext("GET", QStringLiteral("/wallet"));
        // The call succeeds for the caller, and the lost attempt is counted too, so the server has
        // two requests.
        QCOMPARE(codeOf(f->alice_->getWallet()), qint64(0));
        QCOMPARE(f->be.server.requestCount(QStringLiteral("/wallet"), "GET"), 2);
    }

    // ---- The backend's ledger

    // Shares of a red packet split the whole sum in cents; each claimer gets
    // one share once; the last cent goes out exactly.
    void redPacketSharesInCents() {
        // Three cents in three shares leave no choice, one cent each, so every amount below is
        // exact.
        const auto rp = answer(f->alice_->sendRedPacket(f->group, RedPacketType::normal, Money::fromCents(3), 3,
                                                         QStringLiteral("three"), QStringLiteral("012345")));
        QCOMPARE(rp.code, qint64(0));
        QCOMPARE(f->balance(f->alice), qint64(9997));
        const auto bobClaim = answer(f->bob_->claimRedPacket(rp.data->id));
        QCOMPARE(bobClaim.code, qint64(0));
        // The claim's answer is read as plain JSON here, with the amount in yuan: one cent is
        // 0.01.
        QCOMPARE(toJsonText((*bobClaim.data)["amount"]), QStringLiteral("0.01"));
        const auto again = answer(f->bob_->claimRedPacket(rp.data->id));
        QVERIFY(again.code != 0);
        QVERIFY2(again.message.contains(QStringLiteral("已领取")), qPrintable(again.message));
        QCOMPARE(codeOf(f->carol_->claimRedPacket(rp.data->id)), qint64(0));
        // Bob and Carol have taken one cent each, and Bob's refused second claim must not have
        // used up a share: 3 - 2 = 1 cent and one share are left.
        const auto seenByBob = answer(f->bob_->getRedPacket(rp.data->id));
        QVERIFY(seenByBob.data->isClaimed);
        QCOMPARE(seenByBob.data->claimedAmount->cents, qint64(1));
        QCOMPARE(seenByBob.data->remainingAmount.cents, qint64(1));
        QCOMPARE(seenByBob.data->remainingCount, qint64(1));
        QCOMPARE(seenByBob.data->status, RedPacketStatus::active);
        QCOMPARE(codeOf(f->alice_->claimRedPacket(rp.data->id)), qint64(0)); // the sender may take a group share
        const auto done = answer(f->carol_->getRedPacket(rp.data->id));
        QCOMPARE(done.data->status, RedPacketStatus::finished);
        // No cent is lost or created: Alice has 9997 + 1, Bob 1 and Carol 1, which makes 10000
        // again.
        QCOMPARE(f->balance(f->alice) + f->balance(f->bob) + f->balance(f->carol), qint64(10000));
    }

    // These rows call the static split directly and need no red packet. The tight cases have as
    // many cents as shares, where any share above one cent would leave another with nothing.
    void splits_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("lucky");
        QTest::newRow("one cent each") << qint64(3) << qint64(3) << false;
        // 1000 does not divide by 3: equal shares of 333 give 999, so the split has to place the
        // remaining cent to keep the sum.
        QTest::newRow("odd cents") << qint64(1000) << qint64(3) << false;
        QTest::newRow("lucky") << qint64(10000) << qint64(7) << true;
        QTest::newRow("lucky tight") << qint64(5) << qint64(5) << true;
        QTest::newRow("lucky one") << qint64(1) << qint64(1) << true;
    }
    void splits() {
        QFETCH(qint64, cents);
        QFETCH(qint64, count);
        QFETCH(bool, lucky);
        // Repeated so that a lucky split, whose shares may differ between calls, has many chances
        // to break a rule. Each round checks the number of shares, at least one cent in each, and
        // the exact sum.
        for (int round = 0; round < 50; ++round) {
            const auto shares = testserver::WalletLedger::split(cents, count, lucky);
            QCOMPARE(qint64(shares.size()), count);
            qint64 sum = 0;
            for (qint64 s : shares) {
                QVERIFY(s >= 1);
                sum += s;
            }
            QCOMPARE(sum, cents);
        }
    }

    // Each row returns the code and message of the last step, and the expected text only has to be
    // contained in the message. Steps before it prepare the state.
    void refusals_data() {
        QTest::addColumn<Refusal>("call");
        QTest::addColumn<QString>("message");
        QTest::newRow("own red packet in a private chat") << Refusal([](WalletFixture &w) {
            const auto rp = answer(w.alice_->sendRedPacket(w.privateChat, RedPacketType::normal, Money::fromCents(100), 1, QString(), QStringLiteral("012345")));
            return seenOf(answer(w.alice_->claimRedPacket(rp.data->id)));
        }) << "自己";
        // There is a single share and Bob takes it. Carol has not claimed before, so her refusal
        // comes from the empty packet and not from a repeated claim.
        QTest::newRow("used up") << Refusal([](WalletFixture &w) {
            const auto rp = answer(w.alice_->sendRedPacket(w.group, RedPacketType::normal, Money::fromCents(100), 1, QString(), QStringLiteral("012345")));
            answer(w.bob_->claimRedPacket(rp.data->id));
            return seenOf(answer(w.carol_->claimRedPacket(rp.data->id)));
        }) << "红包已被领完";
        QTest::newRow("expired") << Refusal([](WalletFixture &w) {
            const auto rp = answer(w.alice_->sendRedPacket(w.group, RedPacketType::normal, Money::fromCents(100), 2, QString(), QStringLiteral("012345")));
            answer(w.bob_->claimRedPacket(rp.data->id));
            // 25 hours in milliseconds. The server's clock is moved, so the test does not wait.
            w.be.server.advanceTime(25LL * 3600 * 1000);
            const auto seen = answer(w.carol_->getRedPacket(rp.data->id));
            // Alice paid 100 and Bob took 50, so the unclaimed 50 must be back: 9900 + 50 = 9950.
            // If the setup is wrong the row returns code 0, which refusals() always fails, and the
            // text says why.
            if (seen.data->status != RedPacketStatus::expired || w.balance(w.alice) != 9950) return std::make_pair(qint64(0), QStringLiteral("not expired"));
            return seenOf(answer(w.carol_->claimRedPacket(rp.data->id)));
        }) << "红包已过期";
        QTest::newRow("accept after reject") << Refusal([](WalletFixture &w) {
            const auto tf = answer(w.alice_->transfer(w.bob.idText(), Money::fromCents(100), std::nullopt, QStringLiteral("012345")));
            answer(w.bob_->rejectTransfer(tf.data->id));
            // The rejection must have returned the 100 cents before the late acceptance is tried;
            // otherwise the row fails with code 0 and its own text.
            if (w.balance(w.alice) != 10000) return std::make_pair(qint64(0), QStringLiteral("no refund"));
            return seenOf(answer(w.bob_->acceptTransfer(tf.data->id)));
        }) << "已";
        QTest::newRow("accept by the sender") << Refusal([](WalletFixture &w) {
            const auto tf = answer(w.alice_->transfer(w.bob.idText(), Money::fromCents(100), std::nullopt, QStringLiteral("012345")));
            return seenOf(answer(w.alice_->acceptTransfer(tf.data->id)));
        }) << "无权";
        QTest::newRow("transfer to oneself") << Refusal([](WalletFixture &w) {
            return seenOf(answer(w.alice_->transfer(w.alice.uuid, Money::fromCents(100), std::nullopt, QStringLiteral("012345"))));
        }) << "自己";
        // One cent more than Alice has, the closest amount that must be refused.
        QTest::newRow("balance short") << Refusal([](WalletFixture &w) {
            return seenOf(answer(w.alice_->transfer(w.bob.idText(), Money::fromCents(10001), std::nullopt, QStringLiteral("012345"))));
        }) << "余额不足";
        QTest::newRow("wrong pay password") << Refusal([](WalletFixture &w) {
            return seenOf(answer(w.alice_->transfer(w.bob.idText(), Money::fromCents(1), std::nullopt, QStringLiteral("000000"))));
        }) << "支付密码错误";
        // Sent through the plain client because Money is made from whole cents and cannot express
        // 0.005. This reaches the server's own check of the amount.
        QTest::newRow("third decimal") << Refusal([](WalletFixture &w) {
            return seenOf(answer(w.aliceClient->post(QStringLiteral("/wallet/recharge"), parseTestJson(R"({"amount":0.005})"))));
        }) << "金额无效";
        // Alice already has a pay password, so leaving out the old one is refused, while the same
        // call is how Bob sets his first.
        QTest::newRow("changing without the old password") << Refusal([](WalletFixture &w) {
            return seenOf(answer(w.alice_->setPayPassword(QStringLiteral("222222"), std::nullopt)));
        }) << "原支付密码错误";
    }
    void refusals() {
        QFETCH(Refusal, call);
        QFETCH(QString, message);
        const auto [code, text] = call(*f);
        // The code is checked before the text, so a call that went through by mistake fails here
        // and prints what it returned.
        QVERIFY2(code != 0, qPrintable(text));
        QVERIFY2(text.contains(message), qPrintable(text));
    }

    // Wrong pay passwords in a row lock the wallet; then even the right one is refused.
    void wrongPasswordsLockTheWallet() {
        // All five attempts, the fifth included, still answer with the wrong password message. The
        // lock shows only afterwards, in the wallet and in the next payment.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(answer(f->alice_->transfer(f->bob.idText(), Money::fromCents(1), std::nullopt, QStringLiteral("999999"))).message,
                     QStringLiteral("支付密码错误"));
        QVERIFY(answer(f->alice_->getWallet()).data->isLocked);
        const auto r = answer(f->alice_->transfer(f->bob.idText(), Money::fromCents(1), std::nullopt, QStringLiteral("012345")));
        QCOMPARE(r.message, QStringLiteral("钱包已锁定"));
        QCOMPARE(f->balance(f->alice), qint64(10000));
    }

    // A red packet and a transfer appear in their chat as messages of their
    // kind whose text is the record, under the client id the sender's own
    // copy uses; claims and answers leave a system notice.
    void walletItemsBecomeMessages() {
        const auto rp = answer(f->alice_->sendRedPacket(f->group, RedPacketType::normal, Money::fromCents(100), 1,
                                                         QStringLiteral("hi"), QStringLiteral("012345")));
        answer(f->bob_->claimRedPacket(rp.data->id));
        const auto &group = *f->be.server.store().chat(f->group);
        QVERIFY(group.messages.size() >= 2);
        // The claim adds its notice after the card, so the card is the last message but one. The
        // size check above keeps this index from wrapping below zero.
        const auto &card = group.messages[group.messages.size() - 2];
        QCOMPARE(card.type, 12);
        QCOMPARE(card.clientMsgId, QStringLiteral("rp:") + rp.data->id);
        // The text of the message is itself a JSON document, so it is taken out as a string and
        // parsed again before the record can be read.
        const RedPacketInfo carried = RedPacketInfo::fromJson(*parseJson(QString::fromStdString(card.content["text"].get<std::string>())));
        QCOMPARE(carried.id, rp.data->id);
        // Bob has claimed by now, but the record in the chat must not say so: everyone in the
        // group reads the same message, and whether a packet is claimed differs by reader.
        QVERIFY(!carried.isClaimed);
        const auto &notice = group.messages.back();
        QCOMPARE(notice.type, 99);
        const Json n = *parseJson(QString::fromStdString(notice.content["text"].get<std::string>()));
        QCOMPARE(QString::fromStdString(n["type"].get<std::string>()), QStringLiteral("red_packet_claimed"));
        // The notice carries the display name "Bob", not the login name "bobby".
        QCOMPARE(QString::fromStdString(n["claimer_name"].get<std::string>()), QStringLiteral("Bob"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class definition.
LIRUNE_TEST_MAIN(WalletServiceTest)
#include "wallet_service_test.moc"
