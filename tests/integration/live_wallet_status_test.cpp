// The live state of red-packet and transfer cards against the test backend:
// the cached state first, one spread request for open items only, wallet
// events, and the state's end.
// A Qt header first: moc cannot parse <coroutine> as the first standard header.
#include <QObject>
#include "fake_scheduler.h"
#include "test_main.h"
#include "wallet_fixture.h"

#include "core/json/json.h"
#include "core/services/storage/preferences.h"
#include "features/chat/widgets/message_bubble/live_wallet_status.h"
#include "features/wallet/widgets/wallet_bubble_refresh_notifier.h"
#include "features/wallet/widgets/wallet_fetch_delay.h"
#include "features/wallet/widgets/wallet_status_cache.h"

using namespace lirune;
using namespace lirune::test;

namespace {

struct LiveWalletRig {
    FakeScheduler clock;
    WalletFixture w;
    RedPacketInfo packet;   // alice's red packet in the group, as bob's service reads it
    TransferInfo transfer_; // alice's transfer to bob, as bob's service reads it
    int repaints = 0;

    bool start() {
        if (!w.start()) return false;
        w.fund(w.alice, 10000);
        const auto sent = answer(w.alice_->sendRedPacket(w.group, RedPacketType::normal, Money::fromCents(300), 3,
                                                         QStringLiteral("大吉"), QString::fromLatin1(WalletFixture::kPayPassword)));
        const auto tf = answer(w.alice_->transfer(w.bob.uuid, Money::fromCents(50), QStringLiteral("午饭"),
                                                  QString::fromLatin1(WalletFixture::kPayPassword)));
        if (!sent.data || !tf.data) return false;
        packet = *answer(w.bob_->getRedPacket(sent.data->id)).data;
        transfer_ = *answer(w.bob_->getTransfer(tf.data->id)).data;
        packetBase = packetAsks();
        transferBase = transferAsks();
        return true;
    }
    WalletBubbleEnv bobEnv() { return {w.bob_, w.bob.uuid}; }
    std::function<void()> repaint() {
        return [this] { ++repaints; };
    }
    // Requests of the card, not counting the rig's own reading.
    int packetAsks() const {
        return w.be.server.requestCount(QStringLiteral("/wallet/red-packet/") + packet.id, "GET") - packetBase;
    }
    int transferAsks() const {
        return w.be.server.requestCount(QStringLiteral("/wallet/transfer/") + transfer_.id, "GET") - transferBase;
    }
    int packetBase = 0, transferBase = 0;
};

WalletStatusCache &statusCache() { return WalletStatusCache::_instance(); }

} // namespace

class LiveWalletStatusTest : public QObject {
    Q_OBJECT
    std::unique_ptr<LiveWalletRig> r;

private Q_SLOTS:
    void init() {
        Preferences::instance().clear();
        statusCache().clear();
        r = std::make_unique<LiveWalletRig>();
        QVERIFY(r->start());
    }
    void cleanup() { r.reset(); }

    // An open red packet asks once its id's delay has passed, not before; an
    // answer equal to what is shown redraws nothing but is cached; a
    // different one is shown and cached.
    void openItemAsksAfterItsDelay() {
        LiveRedPacketStatus state;
        state.start(r->packet, r->bobEnv(), r->repaint());
        const qint64 delay = walletFetchDelayMs(r->packet.id);
        r->clock.advance(delay - 1);
        QCoreApplication::processEvents();
        QCOMPARE(r->packetAsks(), 0);
        r->clock.advance(1);
        QTRY_COMPARE(r->packetAsks(), 1);
        QTRY_VERIFY(!state.fetching());
        QCOMPARE(r->repaints, 0);
        QVERIFY(statusCache().getCachedRedPacket(r->w.bob.uuid, r->packet.id));

        QCOMPARE(answer(r->w.carol_->claimRedPacket(r->packet.id)).code, qint64(0));
        state.fetchStatus();
        QTRY_VERIFY(!state.fetching());
        QCOMPARE(r->repaints, 1);
        QCOMPARE(state.shown().remainingCount, qint64(2));
        QCOMPARE(statusCache().getCachedRedPacket(r->w.bob.uuid, r->packet.id)->remainingCount, qint64(2));
        // Stored under bob's key only.
        QVERIFY(!statusCache().getCachedRedPacket(r->w.carol.uuid, r->packet.id));
    }

    // Final items cost no request on start or on a wallet event; the closing
    // of their sheet asks once.
    void finalItemsAskOnlyAfterTheirSheet_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("message says finished") << "message";
        QTest::newRow("cache says finished, message active") << "cache";
        QTest::newRow("stored says finished, after a restart") << "store";
    }
    void finalItemsAskOnlyAfterTheirSheet() {
        QFETCH(QString, how);
        RedPacketInfo finished = r->packet;
        finished.status = RedPacketStatus::finished;
        RedPacketInfo given = r->packet;
        if (how == QStringLiteral("message")) given = finished;
        else statusCache().cacheRedPacket(r->w.bob.uuid, finished);
        if (how == QStringLiteral("store")) statusCache().clear();

        LiveRedPacketStatus state;
        state.start(given, r->bobEnv(), r->repaint());
        QTRY_COMPARE(state.shown().status, RedPacketStatus::finished);
        r->clock.advance(2000);
        WalletBubbleRefreshNotifier::_instance().notifyListeners();
        QCoreApplication::processEvents();
        QCOMPARE(r->packetAsks(), 0);
        if (how == QStringLiteral("store")) // read back into memory for the next card
            QVERIFY(statusCache().getCachedRedPacket(r->w.bob.uuid, r->packet.id));

        state.fetchStatus(); // what the sheet's closing does
        QTRY_COMPARE(r->packetAsks(), 1);
        QTRY_VERIFY(!state.fetching());
        QCOMPARE(state.shown().status, RedPacketStatus::active); // the server's word wins
    }

    // A wallet event asks at once for an open transfer; events while that
    // request runs add none; an accepted transfer ignores events.
    void eventsWhileAsking() {
        testserver::RouteScript slow;
        slow.method = "GET";
        slow.path = QStringLiteral("/wallet/transfer/{id}");
        slow.delayMs = 300;
        r->w.be.server.script(slow);
        LiveTransferStatus state;
        state.start(r->transfer_, r->bobEnv(), r->repaint());
        WalletBubbleRefreshNotifier::_instance().notifyListeners();
        QVERIFY(state.fetching());
        WalletBubbleRefreshNotifier::_instance().notifyListeners();
        WalletBubbleRefreshNotifier::_instance().notifyListeners();
        QTRY_VERIFY(!state.fetching());
        QCOMPARE(r->transferAsks(), 1);

        QCOMPARE(answer(r->w.bob_->acceptTransfer(r->transfer_.id)).code, qint64(0));
        WalletBubbleRefreshNotifier::_instance().notifyListeners();
        QTRY_VERIFY(!state.fetching());
        QCOMPARE(state.shown().status, TransferStatus::accepted);
        QCOMPARE(r->transferAsks(), 2);
        WalletBubbleRefreshNotifier::_instance().notifyListeners();
        QCoreApplication::processEvents();
        QCOMPARE(r->transferAsks(), 2);
    }

    // A card gone before its delay never asks; one gone while asking drops
    // the answer without caching it.
    void goneCards() {
        {
            LiveRedPacketStatus state;
            state.start(r->packet, r->bobEnv(), r->repaint());
            r->clock.advance(100);
        }
        r->clock.advance(2000);
        QCoreApplication::processEvents();
        QCOMPARE(r->packetAsks(), 0);

        {
            LiveRedPacketStatus state;
            state.start(r->packet, r->bobEnv(), r->repaint());
            state.fetchStatus();
            QVERIFY(state.fetching());
        }
        QTRY_COMPARE(r->packetAsks(), 1);
        QTRY_VERIFY(r->w.be.server.lastRequest(QStringLiteral("/wallet/red-packet/") + r->packet.id)->status != 0);
        QCoreApplication::processEvents();
        QVERIFY(!statusCache().getCachedRedPacket(r->w.bob.uuid, r->packet.id));
        QCOMPARE(r->repaints, 0);
    }
};

LIRUNE_TEST_MAIN(LiveWalletStatusTest)
#include "live_wallet_status_test.moc"
