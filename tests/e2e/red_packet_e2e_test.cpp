// Two real Lirune processes signed in as two seeded users of the test server:
// alice sends brian a red packet from the attachment menu of their chat,
// entering the amount on the keypad sheet and her pay password on the pay
// sheet; brian opens the card in his window and claims it; both balances
// change by the same cents and both windows show the card as claimed.
#include "attach_menu_points.h"
#include "server/backend.h"
#include "server/wallet_ledger.h"
#include "test_main.h"
#include "two_client_rig.h"

#include <climits>

using namespace lirune;
using namespace lirune::test;
using namespace lirune::test::e2e;

namespace {

// The keys of the keypad sheets (amount and pay password): three columns of
// 54 px rows at the bottom of a sheet 640 px wide in the middle of the window.
QPoint keypadKey(QChar key) {
    static const QString order = QStringLiteral("123456789.0");
    const int i = int(order.indexOf(key));
    return QPoint(390 + (i % 3) * 210, 597 + (i / 3) * 54);
}

void typeOnKeypad(Client &c, const QString &display, const QString &keys) {
    for (const QChar k : keys) c.focusAndClick(display, keypadKey(k));
}

// Where the footer of the conversation's lowest red-packet card on the
// `side` (left 'i', right 'o') is drawn in `footer`: a point on it, or null.
QPoint lowestCardFooter(const QImage &image, QChar side, QRgb footer) {
    if (image.isNull()) return {};
    const QRect area = kConversationArea.intersected(image.rect());
    const int from = side == QLatin1Char('i') ? area.left() : area.center().x();
    const int to = side == QLatin1Char('i') ? area.center().x() : area.right();
    for (int y = area.bottom(); y >= area.top(); --y) {
        int n = 0, x0 = -1;
        for (int x = from; x <= to; ++x)
            if (image.pixel(x, y) == footer) {
                if (x0 < 0) x0 = x;
                ++n;
            }
        if (n >= 100) return QPoint(x0 + n / 2, y);
    }
    return {};
}

// The footer of a red-packet card: red while it can be claimed, grey after.
constexpr QRgb kActiveFooter = 0xFFD4433E, kDoneFooter = 0xFF8E8E8E;

// On the send page (header, payee band, then the form card): the amount row
// and the send button below the card; on the amount sheet its "确定"; on the
// red packet's sheet its open button and its close mark.
const QPoint kAmountRow(300, 229), kSendButton(600, 380), kAmountConfirm(884, 458);
const QPoint kOpenButton(600, 490), kSheetClose(889, 270);

} // namespace

class RedPacketE2eTest : public QObject {
    Q_OBJECT
    testserver::TestServer _server;
    QList<testserver::TestUser> _users;

private Q_SLOTS:
    void initTestCase() { startSeededServer(_server, _users); }
    void cleanupTestCase() { forgetStoredSession(); }

    void redPacketSentAndClaimed() {
        const QString display = LiruneProcess::e2eDisplay();
        const testserver::TestUser alice = _users[0], brian = _users[1];
        testserver::WalletLedger &ledger = _server.backend().wallet;
        testserver::WalletAccount &aliceAccount = ledger.account(alice.id, _server.store().nowUs());
        aliceAccount.balanceCents = 10000;
        aliceAccount.payPassword = QStringLiteral("135790");
        const qint64 brianBefore = ledger.account(brian.id, _server.store().nowUs()).balanceCents;

        ChatInTwoWindows w;
        QVERIFY2(w.open(_server, alice, brian, QStringLiteral("light"), QStringLiteral("生日快乐")), qPrintable(w.failure));

        // Alice: "红包" in the attachment menu (four entries in a private
        // chat), 8.88 on the amount keypad, the send button, then her pay
        // password on the pay sheet.
        w.a.focusAndClick(display, kAttachButton.center());
        QTest::qWait(500);
        const QImage menu = w.a.shot(display, QStringLiteral("red_packet_menu_a"));
        w.a.focusAndClick(display, attachMenuEntry(menu.size(), 2, 4));
        QTest::qWait(1200);
        w.a.shot(display, QStringLiteral("red_packet_page_a"));
        w.a.focusAndClick(display, kAmountRow);
        QTest::qWait(800);
        typeOnKeypad(w.a, display, QStringLiteral("8.88"));
        w.a.shot(display, QStringLiteral("red_packet_keypad_a"));
        w.a.focusAndClick(display, kAmountConfirm);
        QTest::qWait(800);
        w.a.shot(display, QStringLiteral("red_packet_filled_a"));
        w.a.focusAndClick(display, kSendButton);
        QTest::qWait(800);
        w.a.shot(display, QStringLiteral("red_packet_pay_a"));
        typeOnKeypad(w.a, display, QStringLiteral("135790"));
        QVERIFY2(testserver::TestServer::waitUntil([&] { return aliceAccount.balanceCents == 10000 - 888; }, 15000),
                 qPrintable(QString::number(aliceAccount.balanceCents)));
        const QImage aSent = shotWhen(w.a, display, QStringLiteral("red_packet_sent_a"), [](const QImage &i) {
            return !lowestCardFooter(i, QLatin1Char('o'), kActiveFooter).isNull();
        });
        QVERIFY(!lowestCardFooter(aSent, QLatin1Char('o'), kActiveFooter).isNull());

        // Brian: the card, its sheet, the open button.
        const QImage bSeen = shotWhen(w.b, display, QStringLiteral("red_packet_seen_b"), [](const QImage &i) {
            return !lowestCardFooter(i, QLatin1Char('i'), kActiveFooter).isNull();
        });
        const QPoint card = lowestCardFooter(bSeen, QLatin1Char('i'), kActiveFooter);
        QVERIFY(!card.isNull());
        w.b.focusAndClick(display, card - QPoint(0, 40));
        QTest::qWait(1200);
        w.b.shot(display, QStringLiteral("red_packet_sheet_b"));
        w.b.focusAndClick(display, kOpenButton);
        const auto brianGained = [&] { return ledger.account(brian.id, _server.store().nowUs()).balanceCents - brianBefore; };
        QVERIFY2(testserver::TestServer::waitUntil([&] { return brianGained() == 888; }, 15000),
                 qPrintable(QString::number(brianGained())));
        QCOMPARE(aliceAccount.balanceCents, 10000 - 888);
        QTest::qWait(800);
        w.b.shot(display, QStringLiteral("red_packet_claimed_sheet_b"));
        w.b.focusAndClick(display, kSheetClose);

        // Both cards end claimed: the grey footer of a red packet that is no
        // longer open.
        const auto claimedOn = [](QChar side) {
            return [side](const QImage &i) { return !lowestCardFooter(i, side, kDoneFooter).isNull(); };
        };
        const QImage bDone = shotWhen(w.b, display, QStringLiteral("red_packet_claimed_b"), claimedOn(QLatin1Char('i')));
        QVERIFY(claimedOn(QLatin1Char('i'))(bDone));
        w.quit(w.b);
        const QImage aDone = shotWhen(w.a, display, QStringLiteral("red_packet_claimed_a"), claimedOn(QLatin1Char('o')));
        QVERIFY(claimedOn(QLatin1Char('o'))(aDone));
        w.a.app.stop();
    }
};

LIRUNE_TEST_MAIN(RedPacketE2eTest)
#include "red_packet_e2e_test.moc"
