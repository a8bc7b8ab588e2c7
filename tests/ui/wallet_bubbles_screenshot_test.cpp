// A Qt header first: moc cannot parse <coroutine> as the first standard header.
#include <QObject>
#include "build_dir.h"
#include "core/json/json.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "features/chat/widgets/message_bubble/red_packet_detail_sheet.h"
#include "features/chat/widgets/message_bubble/transfer_detail_sheet.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "features/wallet/widgets/wallet_cards.h"
#include "shot_conversation.h"
#include "test_main.h"

#include <QDir>
#include <QImage>

using namespace lirune;

namespace {

// Builds a red packet of 8.88 in three shares from Ann. The claimed amount, 1.50, is set for a
// claimed packet alone; otherwise the field keeps its default. createdAt is the moment the fake
// clock starts at, so the record does not depend on when the test runs.
RedPacketInfo shotPacket(const QString &id, RedPacketStatus status, bool claimed, const QString &greeting) {
    RedPacketInfo p;
    p.id = id;
    p.senderId = QStringLiteral("u-ann");
    p.senderName = QStringLiteral("Ann");
    p.message = greeting;
    p.totalAmount = Money::fromCents(888);
    p.totalCount = 3;
    p.status = status;
    p.isClaimed = claimed;
    if (claimed) p.claimedAmount = Money::fromCents(150);
    p.createdAt = WalletTime{test::kShotNow, true};
    return p;
}

// The remark comes in three forms that the card must cope with: a text, an empty string and no
// value at all. Amounts are in cents, so 12345 is 123.45 and 50 is 0.50.
TransferInfo shotTransfer(const QString &id, TransferStatus status, qint64 cents, std::optional<QString> remark) {
    TransferInfo t;
    t.id = id;
    t.senderId = QStringLiteral("u-ann");
    t.senderName = QStringLiteral("Ann");
    t.receiverId = QStringLiteral("me");
    t.receiverName = QStringLiteral("我");
    t.amount = Money::fromCents(cents);
    t.remark = std::move(remark);
    t.status = status;
    t.createdAt = WalletTime{test::kShotNow, true};
    return t;
}

QString shotDir() {
    const QString out = lirune::test::buildDir() + QStringLiteral("/test-artifacts");
    QDir().mkpath(out);
    return out;
}

} // namespace

// A conversation with red-packet and transfer cards in every state, and both
// detail sheets, written to test-artifacts/wallet_*.png. Nobody is signed in,
// so the cards show what their messages carry.
class WalletBubblesScreenshotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void conversation_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void conversation() {
        QFETCH(bool, dark);
        // Starts at the records' createdAt. It is declared before the widgets, so it is destroyed
        // after them.
        FakeScheduler clock(test::kShotNow);
        // The prefix makes the message ids w1, w2 and so on in the order of adding; the lookups
        // below count on that.
        test::ShotConversation shots{QStringLiteral("w")};
        QList<MessageItem> &items = shots.items;
        const auto add = [&](MessageItemType type, bool mine, const QString &content) {
            shots.add(type, mine, content);
        };
        // The record travels as JSON text in the message content, so the card has to parse it back
        // before it can show a state.
        const auto rp = [&](bool mine, const RedPacketInfo &p) {
            add(MessageItemType::redPacket, mine, toJsonText(p.toJson()));
        };
        const auto tf = [&](bool mine, const TransferInfo &t) {
            add(MessageItemType::transfer, mine, toJsonText(t.toJson()));
        };
        rp(false, shotPacket(QStringLiteral("rp-1"), RedPacketStatus::active, false, QStringLiteral("恭喜发财，大吉大利")));
        rp(false, shotPacket(QStringLiteral("rp-2"), RedPacketStatus::finished, true, QStringLiteral("周末快乐")));
        rp(true, shotPacket(QStringLiteral("rp-3"), RedPacketStatus::finished, false,
                            QStringLiteral("一个很长很长的祝福语，长到一行放不下，要在末尾用省略号截断")));
        rp(false, shotPacket(QStringLiteral("rp-4"), RedPacketStatus::expired, false, QStringLiteral("过期了")));
        add(MessageItemType::redPacket, false, QStringLiteral("[红包]")); // not a record: the stand-in
        tf(false, shotTransfer(QStringLiteral("tf-1"), TransferStatus::pending, 50, QStringLiteral("午饭")));
        tf(true, shotTransfer(QStringLiteral("tf-2"), TransferStatus::pending, 12345, QString()));
        tf(false, shotTransfer(QStringLiteral("tf-3"), TransferStatus::accepted, 2000, std::nullopt));
        tf(true, shotTransfer(QStringLiteral("tf-4"), TransferStatus::rejected, 100, QStringLiteral("不用了")));
        tf(false, shotTransfer(QStringLiteral("tf-5"), TransferStatus::expired, 999, std::nullopt));

        QWidget frame;
        frame.resize(560, 1500);
        QPalette palette = frame.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x12, 0x12, 0x12) : QColor(0xEF, 0xEF, 0xF4));
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        auto &list = *new MessageListView(&frame);
        list.resize(frame.size());
        list.setChatType(ChatType::private_);
        list.setDark(dark);
        frame.show();
        list.setMessages(items);
        list.setInitialLoadDone(true);
        // Layout needs the real event loop, which the fake clock does not run. The wait is at most
        // 100 x 20 ms = 2 s; if w1 still has no rectangle, the loop just ends and the check for i
        // = 1 below fails with its number.
        for (int i = 0; i < 100 && list.messageRect(QStringLiteral("w1")).isEmpty(); ++i) QTest::qWait(20);
        QCoreApplication::processEvents();

        // Every wallet message is drawn as its card, not as a text bubble.
        for (int i = 1; i <= shots.n; ++i) {
            const QRect box = list.messageRect(QStringLiteral("w%1").arg(i));
            QVERIFY2(!box.isEmpty(), qPrintable(QString::number(i)));
            // A fallback to a text bubble should show up as a box lower than a card. The box may
            // be taller than the card, hence >=.
            QVERIFY2(box.height() >= int(kWalletCardSize.height()), qPrintable(QString::number(i)));
        }
        // save() returns false when the file cannot be written, which fails the case. Light and
        // dark have their own names, so the second row does not overwrite the first.
        QVERIFY(frame.grab().toImage().save(
            QDir(shotDir()).filePath(dark ? QStringLiteral("wallet_bubbles_dark.png") : QStringLiteral("wallet_bubbles_light.png"))));
    }

    // Both sheets over a window, as the receiver of the money sees them.
    void sheets() {
        FakeScheduler clock(test::kShotNow);
        QWidget root;
        root.resize(480, 900);
        new ui::OverlayHost(&root);
        auto *nav = new ui::Navigator(&root);
        // No layout places the navigator, so it takes its size from root by hand, after root's
        // resize.
        nav->setGeometry(root.rect());
        (void)nav->push(new QWidget, ui::PageKind::none);
        root.show();

        RedPacketInfo packet = shotPacket(QStringLiteral("rp-1"), RedPacketStatus::active, false,
                                          QStringLiteral("恭喜发财，大吉大利"));
        (void)RedPacketDetailSheet::show(&root, packet, false, std::nullopt, {});
        // Runs the sheet's opening to its end on the fake clock; processEvents() then handles what
        // was posted meanwhile.
        clock.advance(400);
        QCoreApplication::processEvents();
        // Found by object name and then cast without a type check, so the name has to stay with
        // this type. A sheet that did not open gives null, which the next line catches.
        auto *rpSheet = static_cast<RedPacketDetailSheet *>(root.findChild<QWidget *>(QStringLiteral("redPacketDetailSheet")));
        QVERIFY(rpSheet);
        // 70 % of the 900 high window, which is 630.
        QCOMPARE(rpSheet->height(), int(900 * 0.7));
        QCOMPARE(rpSheet->mainArea(), RedPacketDetailSheet::MainArea::openButton);
        QVERIFY(root.grab().toImage().save(QDir(shotDir()).filePath(QStringLiteral("wallet_red_packet_sheet.png"))));
        // The first sheet has to be gone before the second opens, or the next picture would hold
        // both; the 400 ms let its closing finish.
        ui::ModalRoute::closeFrom(rpSheet);
        clock.advance(400);
        QCoreApplication::processEvents();

        TransferInfo t = shotTransfer(QStringLiteral("0123456789abcdefghij"), TransferStatus::pending, 50,
                                      QStringLiteral("午饭"));
        (void)TransferDetailSheet::show(&root, t, false, {nullptr, QStringLiteral("me")});
        clock.advance(400);
        QCoreApplication::processEvents();
        auto *tfSheet = static_cast<TransferDetailSheet *>(root.findChild<QWidget *>(QStringLiteral("transferDetailSheet")));
        QVERIFY(tfSheet);
        QCOMPARE(tfSheet->height(), int(900 * 0.65));
        // The transfer is pending and its receiverId is "me", the same id that was passed to
        // show(), so the sheet must offer its actions.
        QVERIFY(tfSheet->showsActions());
        QVERIFY(root.grab().toImage().save(QDir(shotDir()).filePath(QStringLiteral("wallet_transfer_sheet.png"))));
    }
};

LIRUNE_TEST_MAIN(WalletBubblesScreenshotTest)
#include "wallet_bubbles_screenshot_test.moc"
