/*
 * Tests the wallet status cache, which keeps records in memory and as JSON text in Preferences.
 * Caching a record fills both places; the synchronous getters see memory only, while the
 * asynchronous ones can fall back to the stored text and then fill memory from it. Stored keys are
 * made of a kind prefix, the user id and the record id. Both layers are shared by the whole
 * process, so each test starts by emptying them. The last test is separate and pins the wait that
 * walletFetchDelayMs derives from an id.
 */
#include "core/json/json.h"
#include "core/services/storage/preferences.h"
#include "features/wallet/widgets/wallet_fetch_delay.h"
#include "features/wallet/widgets/wallet_status_cache.h"
#include "test_main.h"

#include <QCoroTask>

using namespace lirune;

namespace {

// The stored keys in the tests spell this id out, as in rp_status_1001_abc, so a change here has
// to be made there too.
const QString kAnn = QStringLiteral("1001");
const QString kBen = QStringLiteral("1002");

// The creation time is fixed, so two calls with the same arguments give equal records. The restart
// test relies on this when it compares a loaded record with a fresh one.
RedPacketInfo redPacket(const QString &id, RedPacketStatus status = RedPacketStatus::active) {
    RedPacketInfo p;
    p.id = id;
    p.status = status;
    p.totalAmount = Money::fromCents(1000);
    p.createdAt = *WalletTime::parse(u"2026-01-02T03:04:05.000Z");
    return p;
}

TransferInfo transfer(const QString &id) {
    TransferInfo t;
    t.id = id;
    t.amount = Money::fromCents(50);
    t.status = TransferStatus::accepted;
    t.createdAt = *WalletTime::parse(u"2026-01-02T03:04:05.000Z");
    return t;
}

WalletStatusCache &cache() { return WalletStatusCache::_instance(); }

} // namespace

class WalletStatusCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. Both calls are needed: clearing the cache empties
    // its memory only, and stored texts would otherwise reach the next test.
    void init() {
        Preferences::instance().clear();
        cache().clear();
    }

    // Memory at once; after a restart (memory empty) the stored text is found
    // by the asynchronous read, which fills memory for the synchronous one.
    void survivesARestart() {
        cache().cacheRedPacket(kAnn, redPacket(QStringLiteral("abc"), RedPacketStatus::finished));
        QCOMPARE(cache().getCachedRedPacket(kAnn, QStringLiteral("abc"))->status, RedPacketStatus::finished);
        // Read straight from the store to pin the key and the text, which later runs must still be
        // able to find and read.
        const auto stored = Preferences::instance().getString(QStringLiteral("rp_status_1001_abc"));
        QVERIFY(stored);
        QVERIFY(stored->startsWith(QLatin1String(R"({"id":"abc","sender_id":"","sender_name":"","sender_avatar":null,)")));
        QVERIFY(stored->contains(QLatin1String(R"("total_amount":10.0,)")));
        QVERIFY(stored->contains(QLatin1String(R"("claimed_amount":null,"expired_at":null,)")));
        cache().clear(); // a new process
        QVERIFY(!cache().getCachedRedPacket(kAnn, QStringLiteral("abc")));
        // waitFor runs the event loop until the task has finished, so the test can stay an
        // ordinary function.
        const auto loaded = QCoro::waitFor(cache().getCachedRedPacketAsync(kAnn, QStringLiteral("abc")));
        QVERIFY(loaded);
        QVERIFY(*loaded == redPacket(QStringLiteral("abc"), RedPacketStatus::finished));
        QVERIFY(cache().getCachedRedPacket(kAnn, QStringLiteral("abc")));
    }

    void redPacketsAndTransfersKeptApart() {
        // The same user and id for both kinds: only the prefixes rp_ and tf_ and separate entries
        // in memory keep 1000 and 50 cents apart.
        cache().cacheRedPacket(kAnn, redPacket(QStringLiteral("same")));
        cache().cacheTransfer(kAnn, transfer(QStringLiteral("same")));
        QCOMPARE(cache().getCachedRedPacket(kAnn, QStringLiteral("same"))->totalAmount.cents, qint64(1000));
        QCOMPARE(cache().getCachedTransfer(kAnn, QStringLiteral("same"))->amount.cents, qint64(50));
        QVERIFY(Preferences::instance().containsKey(QStringLiteral("rp_status_1001_same")));
        QVERIFY(Preferences::instance().containsKey(QStringLiteral("tf_status_1001_same")));
    }

    // A share claimed by one account is never shown to another, from memory
    // or from the store.
    void entriesBelongToTheirUser() {
        RedPacketInfo claimed = redPacket(QStringLiteral("p1"));
        claimed.isClaimed = true;
        claimed.claimedAmount = Money::fromCents(150);
        cache().cacheRedPacket(kAnn, claimed);
        QVERIFY(!cache().getCachedRedPacket(kBen, QStringLiteral("p1")));
        // The user id is part of the key, so this looks for an entry of 1002 that was never
        // written.
        QVERIFY(!QCoro::waitFor(cache().getCachedRedPacketAsync(kBen, QStringLiteral("p1"))));
        cache().clear(); // logout
        QVERIFY(!cache().getCachedRedPacket(kAnn, QStringLiteral("p1")));
        // Logging out drops memory but not the store, so the owner gets the claimed state back.
        QVERIFY(QCoro::waitFor(cache().getCachedRedPacketAsync(kAnn, QStringLiteral("p1")))->isClaimed);
    }

    // The rows fail at different stages: some are not JSON at all, the array is JSON but no
    // object, and the number id is an object with a member of the wrong type.
    void unreadableStoredText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "{oops";
        QTest::newRow("array") << "[1,2]";
        QTest::newRow("number id") << R"({"id":5})";
        QTest::newRow("empty") << "";
    }
    void unreadableStoredText() {
        QFETCH(QString, text);
        // Written past the cache, so memory knows nothing of it and the getters have to face the
        // stored text. A text that cannot be read gives no record.
        Preferences::instance().setString(QStringLiteral("rp_status_1001_bad"), text);
        Preferences::instance().setString(QStringLiteral("tf_status_1001_bad"), text);
        QVERIFY(!QCoro::waitFor(cache().getCachedRedPacketAsync(kAnn, QStringLiteral("bad"))));
        QVERIFY(!QCoro::waitFor(cache().getCachedTransferAsync(kAnn, QStringLiteral("bad"))));
        QVERIFY(!cache().getCachedRedPacket(kAnn, QStringLiteral("bad")));
        // A good text written later is taken (the bad one never reached memory).
        cache().cacheTransfer(kAnn, transfer(QStringLiteral("bad")));
        QVERIFY(cache().getCachedTransfer(kAnn, QStringLiteral("bad")));
    }

    void missingMembersReadAsDefaults() {
        // A stored text with fewer members is still usable; the rest get the same defaults as a
        // record read from the wire.
        Preferences::instance().setString(QStringLiteral("rp_status_1001_x"), QStringLiteral(R"({"id":"x"})"));
        const auto p = QCoro::waitFor(cache().getCachedRedPacketAsync(kAnn, QStringLiteral("x")));
        QCOMPARE(p->status, RedPacketStatus::active);
        QVERIFY(!p->isClaimed);
        QCOMPARE(p->totalCount, qint64(1));
    }

    void laterAnswerReplacesEarlier() {
        cache().cacheTransfer(kAnn, transfer(QStringLiteral("t")));
        TransferInfo rejected = transfer(QStringLiteral("t"));
        rejected.status = TransferStatus::rejected;
        cache().cacheTransfer(kAnn, rejected);
        QCOMPARE(cache().getCachedTransfer(kAnn, QStringLiteral("t"))->status, TransferStatus::rejected);
        // Emptying memory makes the next read come from the store, which shows that the second
        // write replaced the stored text too.
        cache().clear();
        QCOMPARE(QCoro::waitFor(cache().getCachedTransferAsync(kAnn, QStringLiteral("t")))->status, TransferStatus::rejected);
    }

    // The first request of a card waits 200..999 ms, the same for one id every time.
    void fetchDelay_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("ms");
        // The expected waits are fixed numbers, so the result may depend on the id alone and not
        // on a hash seed that changes between runs. Changing the formula breaks these rows.
        QTest::newRow("abc") << "abc" << qint64(931);
        QTest::newRow("12345") << "12345" << qint64(484);
        QTest::newRow("empty") << "" << qint64(201);
        // This row and the surrogate pair cover ids outside ASCII, where counting bytes, UTF-16
        // units or code points could give different waits.
        QTest::newRow("chinese") << "红包" << qint64(566);
        QTest::newRow("twenty characters") << "a1b2c3d4e5f6a7b8c9d0" << qint64(733);
        QTest::newRow("surrogate pair") << "😀" << qint64(642);
    }
    void fetchDelay() {
        QFETCH(QString, id);
        QFETCH(qint64, ms);
        QCOMPARE(walletFetchDelayMs(id), ms);
    }
};

LIRUNE_TEST_MAIN(WalletStatusCacheTest)
#include "wallet_status_cache_test.moc"
