/*
 * Checks how the wallet records read JSON and write it back. The table-driven tests come in pairs:
 * a _data slot fills the rows, then the slot of the same name runs once per row and fetches the
 * columns by name. Acceptance rows go through reads(), which picks a fromJson by record name and
 * reports only whether the text was taken. The other tests call Money, fromJson and toJson
 * directly and compare fields, key order or the written text. The time zone is set once for the
 * whole run, because some checks depend on the local hour.
 */
#include "core/json/json.h"
#include "fake_scheduler.h"
#include "features/wallet/models/money.h"
#include "features/wallet/models/red_packet_info.h"
#include "features/wallet/models/transaction.h"
#include "features/wallet/models/transfer_info.h"
#include "features/wallet/models/wallet_info.h"
#include "features/wallet/models/wallet_methods.h"
#include "json_read_check.h"
#include "test_main.h"

#include <ctime>
#include <functional>
#include <limits>

using namespace lirune;

namespace {

Json parse(const QString &text) { return test::parseTestJson(text); }

// Looks the name up in a table of fromJson calls, built on the first call and kept, and passes the
// chosen one to readsCleanly with the text. The record that was read is dropped, since only the
// outcome counts here.
bool reads(const QString &record, const QString &text) {
    static const QHash<QString, std::function<void(const Json &)>> readers = {
        {"RedPacketInfo", [](const Json &j) { RedPacketInfo::fromJson(j); }},
        {"TransferInfo", [](const Json &j) { TransferInfo::fromJson(j); }},
        {"WalletInfo", [](const Json &j) { WalletInfo::fromJson(j); }},
        {"WalletSettings", [](const Json &j) { WalletSettings::fromJson(j); }},
        {"Transaction", [](const Json &j) { Transaction::fromJson(j); }},
        {"RechargeMethod", [](const Json &j) { RechargeMethod::fromJson(j); }},
        {"WithdrawMethod", [](const Json &j) { WithdrawMethod::fromJson(j); }},
    };
    // value() gives an empty std::function for a name not in the table. Stopping the run on it
    // keeps a mistyped record name from looking like a refused text in a row that expects false.
    const auto reader = readers.value(record);
    if (!reader) qFatal("unknown record %s", qPrintable(record));
    return test::readsCleanly(reader, text);
}

// Keys come out in the object's own iteration order, so comparing with a list checks the order as
// well as the presence of each member. The expected lists are not alphabetical, so Json has to
// keep insertion order for them to match.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.append(QString::fromStdString(it.key()));
    return keys;
}

} // namespace

class WalletRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this once, before the first test. Asia/Shanghai is UTC+8 without daylight
    // saving, so expected hours do not depend on the machine or the season.
    void initTestCase() {
        qputenv("TZ", "Asia/Shanghai");
        // Makes the C library take up the new TZ value; setting the variable alone does not
        // promise that.
        tzset();
    }

    // Cents from wire yuan: two-decimal amounts land on their cent whatever
    // the binary fraction, and the written form is the decimal number.
    void money_data() {
        // Rows must stream their values in this order and with these exact types, which is why the
        // cents are wrapped in qint64(). Plain literals are turned into QString by QtTest.
        QTest::addColumn<double>("yuan");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wire");
        QTest::newRow("one cent") << 0.01 << qint64(1) << "0.01" << "0.01";
        // 0.29 * 100 is 28.999999999999996 in binary, so cutting off the fraction would give 28.
        // The row passes only if the conversion rounds to the nearest cent.
        QTest::newRow("0.29 below in binary") << 0.29 << qint64(29) << "0.29" << "0.29";
        // The sum is 0.30000000000000004. It becomes 30 cents and is written as 0.3, so the stray
        // digits of the input do not reach the wire.
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << qint64(30) << "0.30" << "0.3";
        QTest::newRow("half a yuan") << 0.5 << qint64(50) << "0.50" << "0.5";
        // The wire form keeps a decimal point even for whole yuan: 1000 cents become 10.0 and not
        // 10, while the text form always has two decimals.
        QTest::newRow("whole yuan") << 10.0 << qint64(1000) << "10.00" << "10.0";
        QTest::newRow("19.99") << 19.99 << qint64(1999) << "19.99" << "19.99";
        QTest::newRow("zero") << 0.0 << qint64(0) << "0.00" << "0.0";
        QTest::newRow("negative") << -3.0 << qint64(-300) << "-3.00" << "-3.0";
        QTest::newRow("large") << 12345678.91 << qint64(1234567891) << "12345678.91" << "12345678.91";
    }
    void money() {
        QFETCH(double, yuan);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(QString, wire);
        const auto m = Money::fromYuan(yuan);
        // Has to come before the dereferences below: a failed QVERIFY leaves the test function, so
        // an empty result is never read.
        QVERIFY(m);
        QCOMPARE(m->cents, cents);
        QCOMPARE(m->text(), text);
        QCOMPARE(m->yuanText(), QStringLiteral("¥") + text);
        QCOMPARE(toJsonText(m->toJson()), wire);
    }

    // Values with no cent count are refused instead of being clamped. 1e300 yuan would be 1e302
    // cents, far beyond the roughly 9.2e18 a qint64 can hold.
    void moneyOutOfRange() {
        QVERIFY(!Money::fromYuan(std::numeric_limits<double>::infinity()));
        QVERIFY(!Money::fromYuan(std::numeric_limits<double>::quiet_NaN()));
        QVERIFY(!Money::fromYuan(1e300));
        // The same limit holds inside a record: one amount out of range makes the whole record
        // unreadable and does not fall back to zero.
        QVERIFY(!reads("RedPacketInfo", R"({"total_amount": 1e300})"));
    }

    // For red packets and transfers an empty object is accepted, so in a row with a single member
    // a refusal can only come from that member. One bad member refuses the record as a whole.
    void acceptance_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("rp empty") << "RedPacketInfo" << "{}" << true;
        QTest::newRow("rp nulls") << "RedPacketInfo" << R"({"id":null,"total_count":null,"expired_at":null,"message":null})" << true;
        QTest::newRow("rp number id") << "RedPacketInfo" << R"({"id":123})" << false;
        QTest::newRow("rp number sender id") << "RedPacketInfo" << R"({"sender_id":7})" << false;
        QTest::newRow("rp number chat id") << "RedPacketInfo" << R"({"chat_id":7})" << false;
        QTest::newRow("rp fraction count") << "RedPacketInfo" << R"({"total_count":2.5})" << false;
        // Counts need a JSON integer: 2.0 is refused although its value is whole. Amounts are
        // looser, and the next row takes 10 and 0 without a decimal point.
        QTest::newRow("rp whole float count") << "RedPacketInfo" << R"({"remaining_count":2.0})" << false;
        QTest::newRow("rp integer amounts") << "RedPacketInfo" << R"({"total_amount":10,"remaining_amount":0})" << true;
        QTest::newRow("rp text amount") << "RedPacketInfo" << R"({"total_amount":"10"})" << false;
        QTest::newRow("rp text claimed flag") << "RedPacketInfo" << R"({"is_claimed":"true"})" << false;
        // An empty text is not the same as null. The nulls row above accepts a null expiry, but ""
        // is treated as a time that cannot be parsed.
        QTest::newRow("rp empty expiry") << "RedPacketInfo" << R"({"expired_at":""})" << false;
        QTest::newRow("rp bad time") << "RedPacketInfo" << R"({"created_at":"soon"})" << false;
        QTest::newRow("rp array") << "RedPacketInfo" << "[]" << false;
        QTest::newRow("tf empty") << "TransferInfo" << "{}" << true;
        QTest::newRow("tf number receiver") << "TransferInfo" << R"({"receiver_id":10002})" << false;
        QTest::newRow("tf number remark") << "TransferInfo" << R"({"remark":5})" << false;
        // A space in place of the T is accepted, also together with a zone offset.
        QTest::newRow("tf offset time") << "TransferInfo" << R"({"created_at":"2026-01-02 03:04:05+08:00"})" << true;
        QTest::newRow("wallet string balance") << "WalletInfo" << R"({"balance":"12.5"})" << false;
        QTest::newRow("wallet frozen checked") << "WalletInfo" << R"({"frozen_balance":"0"})" << false;
        QTest::newRow("wallet created checked") << "WalletInfo" << R"({"created_at":"x"})" << false;
        QTest::newRow("wallet fraction id") << "WalletInfo" << R"({"id":1.5})" << false;
        // Hours may be a number or, as settingsTextForms shows, a numeric text such as "48". Text
        // that is no number refuses the settings instead of giving the default.
        QTest::newRow("settings number hours") << "WalletSettings" << R"({"red_packet_expire_hours":48})" << true;
        QTest::newRow("settings junk hours") << "WalletSettings" << R"({"transfer_expire_hours":"soon"})" << false;
        QTest::newRow("settings number currency") << "WalletSettings" << R"({"wallet_currency":1})" << false;
        QTest::newRow("bill related user") << "Transaction" << R"({"related_user":{"id":"1","nickname":"A"}})" << true;
        // The type check reaches into the nested object: the same user with the id as text is
        // accepted in the row above.
        QTest::newRow("bill related user number id") << "Transaction" << R"({"related_user":{"id":1}})" << false;
        QTest::newRow("bill number type") << "Transaction" << R"({"type":3})" << false;
        // No numeric text here, unlike the hours of the settings: the status must be a JSON
        // number.
        QTest::newRow("recharge text status") << "RechargeMethod" << R"({"status":"1"})" << false;
        QTest::newRow("withdraw fraction sort") << "WithdrawMethod" << R"({"sort":1.5})" << false;
        QTest::newRow("withdraw fee integer") << "WithdrawMethod" << R"({"fee":1})" << true;
    }
    void acceptance() {
        QFETCH(QString, record);
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QCOMPARE(reads(record, json), ok);
    }

    void emptyObjectsReadAsDefaults() {
        // Must exist before the records are read, because a missing created_at is filled from this
        // clock. Its time stands still unless advanced, so the later now() calls can be compared
        // exactly.
        FakeScheduler clock;
        const RedPacketInfo p = RedPacketInfo::fromJson(Json::object());
        QCOMPARE(p.id, QString());
        QCOMPARE(p.type, RedPacketType::normal);
        QCOMPARE(p.totalAmount.cents, qint64(0));
        // The two counts have different defaults: one share in total, none remaining.
        QCOMPARE(p.totalCount, qint64(1));
        QCOMPARE(p.remainingCount, qint64(0));
        QCOMPARE(p.message, QStringLiteral("恭喜发财，大吉大利"));
        QCOMPARE(p.status, RedPacketStatus::active);
        QVERIFY(!p.isClaimed);
        QVERIFY(!p.claimedAmount);
        QVERIFY(!p.expiredAt);
        QVERIFY(!p.senderAvatar);
        QCOMPARE(p.createdAt.at, clock.now());
        // A creation time filled in from the clock counts as local, so it would be written without
        // a Z.
        QVERIFY(!p.createdAt.utc);
        const TransferInfo t = TransferInfo::fromJson(Json::object());
        QCOMPARE(t.amount.cents, qint64(0));
        QCOMPARE(t.status, TransferStatus::pending);
        QVERIFY(!t.remark);
        QCOMPARE(t.createdAt.at, clock.now());
    }

    // Enum words compare exactly, case included; anything else is the first value.
    void wireWords_data() {
        // Each text is read both as a red packet and as a transfer, so one row shows a word known
        // to one enum falling back in the other. The enums travel as int columns.
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rpStatus");
        QTest::addColumn<int>("tfStatus");
        // "finished" is a status of red packets only, so the transfer made from the same text is
        // pending.
        QTest::newRow("lucky") << R"({"type":"lucky","status":"finished"})" << int(RedPacketType::lucky)
                               << int(RedPacketStatus::finished) << int(TransferStatus::pending);
        QTest::newRow("capital Lucky") << R"({"type":"Lucky","status":"EXPIRED"})" << int(RedPacketType::normal)
                                       << int(RedPacketStatus::active) << int(TransferStatus::pending);
        QTest::newRow("transfer words") << R"({"status":"rejected"})" << int(RedPacketType::normal)
                                        << int(RedPacketStatus::active) << int(TransferStatus::rejected);
        QTest::newRow("ACCEPTED") << R"({"status":"ACCEPTED"})" << int(RedPacketType::normal)
                                  << int(RedPacketStatus::active) << int(TransferStatus::pending);
        QTest::newRow("expired both") << R"({"status":"expired"})" << int(RedPacketType::normal)
                                      << int(RedPacketStatus::expired) << int(TransferStatus::expired);
    }
    void wireWords() {
        QFETCH(QString, json);
        QFETCH(int, type);
        QFETCH(int, rpStatus);
        QFETCH(int, tfStatus);
        const Json j = parse(json);
        QCOMPARE(int(RedPacketInfo::fromJson(j).type), type);
        QCOMPARE(int(RedPacketInfo::fromJson(j).status), rpStatus);
        QCOMPARE(int(TransferInfo::fromJson(j).status), tfStatus);
    }

    // Absent and empty, zero and none stay apart.
    void absentValuesStayApart() {
        // An empty message stays empty and does not turn into the default greeting, and a claimed
        // amount of 0 is a present value. The null further down gives no amount at all.
        const RedPacketInfo empty = RedPacketInfo::fromJson(parse(R"({"message":"","claimed_amount":0})"));
        QCOMPARE(empty.message, QString());
        QVERIFY(empty.claimedAmount);
        QCOMPARE(empty.claimedAmount->cents, qint64(0));
        const RedPacketInfo none = RedPacketInfo::fromJson(parse(R"({"claimed_amount":null})"));
        QVERIFY(!none.claimedAmount);
    }

    void redPacketWrittenInRecordOrder() {
        RedPacketInfo p;
        p.id = QStringLiteral("rp1");
        p.totalAmount = Money::fromCents(1000);
        p.remainingAmount = Money::fromCents(50);
        p.totalCount = 3;
        // The parse result is dereferenced unchecked, so this literal has to stay a valid time.
        p.createdAt = *WalletTime::parse(u"2026-01-02T03:04:05.123Z");
        const Json j = p.toJson();
        // The list needs its own parentheses, or the preprocessor would split the macro argument
        // at the commas inside the braces.
        QCOMPARE(keysOf(j), (QStringList{"id", "sender_id", "sender_name", "sender_avatar", "chat_id", "type",
                                         "total_amount", "total_count", "remaining_amount", "remaining_count",
                                         "message", "status", "is_claimed", "claimed_amount", "expired_at",
                                         "created_at"}));
        const QString text = toJsonText(j);
        // Tells amounts from counts in the raw text: 1000 cents appear as 10.0 and 50 cents as
        // 0.5, while the count 3 has no decimal point.
        QVERIFY2(text.contains(QLatin1String(R"("total_amount":10.0,"total_count":3,"remaining_amount":0.5)")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String(R"("sender_avatar":null)")));
        QVERIFY(text.contains(QLatin1String(R"("claimed_amount":null,"expired_at":null,"created_at":"2026-01-02T03:04:05.123Z")")));
    }

    void transferWrittenInRecordOrder() {
        TransferInfo t;
        t.amount = Money::fromCents(50);
        // Sets the optional to an empty text, which differs from leaving it unset. It has to be
        // written as "" because get<std::string>() below throws on null.
        t.remark = QString();
        const Json j = t.toJson();
        QCOMPARE(keysOf(j), (QStringList{"id", "sender_id", "sender_name", "sender_avatar", "receiver_id",
                                         "receiver_name", "receiver_avatar", "amount", "remark", "status",
                                         "expired_at", "created_at"}));
        QCOMPARE(QString::fromStdString(j["remark"].get<std::string>()), QString());
        QCOMPARE(toJsonText(j["amount"]), QStringLiteral("0.5"));
        QCOMPARE(QString::fromStdString(j["status"].get<std::string>()), QStringLiteral("pending"));
    }

    // toJson then fromJson gives the same record; times keep their zone and microseconds.
    void roundTrip_data() {
        // Each row gives created_at, so no reading falls back to the current time and two readings
        // can be equal.
        QTest::addColumn<QString>("json");
        QTest::newRow("utc with micros") << R"({"id":"a","type":"lucky","total_amount":12.34,"total_count":5,"remaining_amount":0.07,"remaining_count":2,"status":"finished","is_claimed":true,"claimed_amount":1.5,"expired_at":"2026-01-03T00:00:00.000001Z","created_at":"2026-01-02T03:04:05.123456Z"})";
        QTest::newRow("local time") << R"({"id":"b","created_at":"2026-01-02 03:04:05"})";
        QTest::newRow("offset becomes utc") << R"({"id":"c","sender_avatar":"/uploads/a.png","created_at":"2026-01-02T11:04:05+08:00"})";
    }
    void roundTrip() {
        QFETCH(QString, json);
        const RedPacketInfo first = RedPacketInfo::fromJson(parse(json));
        // The second reading starts from the written form, not from the row's text, so differences
        // in spelling such as an offset time are already settled in the first record.
        const RedPacketInfo again = RedPacketInfo::fromJson(first.toJson());
        QVERIFY(first == again);
        // Comparing the texts as well covers key order and number form, which equality of the
        // records does not show.
        QCOMPARE(again.toJson().dump(), first.toJson().dump());
        // The red packet text also serves as a transfer: members a transfer does not have are no
        // reason to refuse it, and "finished" simply reads as pending.
        const TransferInfo t1 = TransferInfo::fromJson(parse(json));
        QVERIFY(TransferInfo::fromJson(t1.toJson()) == t1);
    }

    void timesKeepTheirZone() {
        // The offset is taken off on reading: 11:04:05 at +08:00 is 03:04:05 UTC, and it is
        // written with a Z. The offset itself is not kept.
        const RedPacketInfo utc = RedPacketInfo::fromJson(parse(R"({"created_at":"2026-01-02T11:04:05+08:00"})"));
        QVERIFY(utc.createdAt.utc);
        QCOMPARE(QString::fromStdString(utc.toJson()["created_at"].get<std::string>()), QStringLiteral("2026-01-02T03:04:05.000Z"));
        QCOMPARE(utc.createdAt.shownLocal().time().hour(), 11); // shown in the local zone (UTC+8 here)
        // Without a zone the time is local: the hour stays 11 on reading and writing, and no Z is
        // added that would move it by eight hours for the next reader.
        const RedPacketInfo local = RedPacketInfo::fromJson(parse(R"({"created_at":"2026-01-02T11:04:05"})"));
        QVERIFY(!local.createdAt.utc);
        QCOMPARE(QString::fromStdString(local.toJson()["created_at"].get<std::string>()), QStringLiteral("2026-01-02T11:04:05.000"));
        QCOMPARE(local.createdAt.shownLocal().time().hour(), 11);
    }

    void transactionTypes_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("income");
        QTest::newRow("recharge") << "recharge" << int(TransactionType::recharge) << true;
        QTest::newRow("withdraw") << "withdraw" << int(TransactionType::withdraw) << false;
        QTest::newRow("transfer_out") << "transfer_out" << int(TransactionType::transferOut) << false;
        QTest::newRow("transfer_in") << "transfer_in" << int(TransactionType::transferIn) << true;
        QTest::newRow("red_packet_send") << "red_packet_send" << int(TransactionType::redPacketSend) << false;
        QTest::newRow("red_packet_receive") << "red_packet_receive" << int(TransactionType::redPacketReceive) << true;
        QTest::newRow("refund") << "refund" << int(TransactionType::refund) << true;
        QTest::newRow("admin_recharge") << "admin_recharge" << int(TransactionType::adminRecharge) << true;
        QTest::newRow("admin_deduct") << "admin_deduct" << int(TransactionType::adminDeduct) << false;
        // A rejected recharge is not income, although its name starts like one that is.
        QTest::newRow("recharge_rejected") << "recharge_rejected" << int(TransactionType::rechargeRejected) << false;
        // An unknown word reads as recharge and therefore also counts as income; the same goes for
        // a known word in capitals.
        QTest::newRow("unknown") << "bonus" << int(TransactionType::recharge) << true;
        QTest::newRow("capitals") << "WITHDRAW" << int(TransactionType::recharge) << true;
    }
    void transactionTypes() {
        QFETCH(QString, wire);
        QFETCH(int, type);
        QFETCH(bool, income);
        Json j = Json::object();
        j["type"] = wire.toStdString();
        const Transaction t = Transaction::fromJson(j);
        QCOMPARE(int(t.type), type);
        QCOMPARE(t.isIncome(), income);
        // Without a type at all: recharge, income.
        QVERIFY(Transaction::fromJson(Json::object()).isIncome());
    }

    void settingsTextForms() {
        // Mixes the accepted forms: hours as text and as a number, and the review flag as the
        // number 1.
        const WalletSettings s = WalletSettings::fromJson(
            parse(R"({"wallet_notice":"n","red_packet_expire_hours":"48","transfer_expire_hours":12,"recharge_review":1})"));
        QCOMPARE(s.walletNotice, QStringLiteral("n"));
        QCOMPARE(s.redPacketExpireHours, qint64(48));
        QCOMPARE(s.transferExpireHours, qint64(12));
        QVERIFY(s.rechargeReview);
        // The text "true" does not switch the flag on, yet it does not refuse the settings either.
        // The missing hours come out as 24.
        const WalletSettings d = WalletSettings::fromJson(parse(R"({"recharge_review":"true"})"));
        QCOMPARE(d.redPacketExpireHours, qint64(24));
        QVERIFY(!d.rechargeReview);
    }

    void methodDefaults() {
        const RechargeMethod r = RechargeMethod::fromJson(Json::object());
        QCOMPARE(r.type, QStringLiteral("manual"));
        // In cents, so the default upper limit is 50000.00 yuan.
        QCOMPARE(r.maxAmount.cents, qint64(5000000));
        const WithdrawMethod w = WithdrawMethod::fromJson(parse(R"({"min_amount":0.01,"fee":0.6})"));
        // The field list is held as JSON text, so its default is the two characters of an empty
        // array and not an empty string.
        QCOMPARE(w.fields, QStringLiteral("[]"));
        QCOMPARE(w.status, qint64(1));
        QCOMPARE(w.minAmount.cents, qint64(1));
        // The fee is a plain double and not Money: 0.6 stays 0.6 and is not turned into 60 cents.
        QCOMPARE(w.fee, 0.6);
    }
};

LIRUNE_TEST_MAIN(WalletRecordsTest)
#include "wallet_records_test.moc"
