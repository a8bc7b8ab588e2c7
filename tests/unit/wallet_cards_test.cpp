/*
 * Checks how wallet messages turn into what their cards show, without building a widget. The first
 * two tests pass a red packet or a transfer to the function that picks its label, colours and
 * amount, and compare the result with a table. The last test goes one step back and reads the
 * record out of a chat message's content, including content that is not a usable record. Amounts
 * are given in cents, and the cards show them in yuan.
 */
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/wallet_message_item.h"
#include "features/wallet/widgets/wallet_cards.h"
#include "test_main.h"

using namespace lirune;

namespace {

// Without claimedCents the amount is left unset, which stands for a packet that is claimed but
// whose share is not known.
RedPacketInfo cardPacket(RedPacketStatus status, bool claimed, std::optional<qint64> claimedCents) {
    RedPacketInfo p;
    p.id = QStringLiteral("rp1");
    p.message = QStringLiteral("新年快乐");
    p.status = status;
    p.isClaimed = claimed;
    if (claimedCents) p.claimedAmount = Money::fromCents(*claimedCents);
    return p;
}

// Id, sender and time are fixed, so a test can tell whether a record took them from the message or
// from the JSON.
MessageItem walletMessage(MessageItemType type, const QString &content) {
    MessageItem m;
    m.id = QStringLiteral("m-77");
    m.senderId = QStringLiteral("u-ann");
    m.type = type;
    m.content = content;
    m.createdAt = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(18, 0), QTimeZone::utc()));
    return m;
}

} // namespace

class WalletCardsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Label, colours and footer amount of the red-packet card: a claimed
    // share wins over the status, and an expired packet is grey unless the
    // user holds a share (then only the label differs).
    void redPacketCard_data() {
        QTest::addColumn<RedPacketStatus>("status");
        QTest::addColumn<bool>("claimed");
        QTest::addColumn<qint64>("claimedCents"); // -1: none
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("top");
        QTest::addColumn<QRgb>("footer");
        QTest::addColumn<QString>("amount");
        QTest::newRow("active") << RedPacketStatus::active << false << qint64(-1) << "领取红包" << QRgb(0xFFE84C3D)
                                << QRgb(0xFFD4433E) << "";
        // The two sources work apart: the claim decides the label, while the finished status still
        // decides the grey footer.
        QTest::newRow("finished, claimed share") << RedPacketStatus::finished << true << qint64(150) << "已领取"
                                                 << QRgb(0xFFE84C3D) << QRgb(0xFF8E8E8E) << "¥1.50";
        // The label follows the claim even without a known share; the amount is then left out
        // rather than shown as zero.
        QTest::newRow("claimed, share unknown") << RedPacketStatus::active << true << qint64(-1) << "已领取"
                                                << QRgb(0xFFE84C3D) << QRgb(0xFFD4433E) << "";
        QTest::newRow("finished") << RedPacketStatus::finished << false << qint64(-1) << "已领完" << QRgb(0xFFE84C3D)
                                  << QRgb(0xFF8E8E8E) << "";
        QTest::newRow("expired") << RedPacketStatus::expired << false << qint64(-1) << "已过期" << QRgb(0xFFBEBEBE)
                                 << QRgb(0xFF8E8E8E) << "";
        // Here both greys of the expired packet stay, although a share is held. The claim changes
        // the label and adds the amount, one cent shown as ¥0.01.
        QTest::newRow("expired, claimed") << RedPacketStatus::expired << true << qint64(1) << "已领取"
                                          << QRgb(0xFFBEBEBE) << QRgb(0xFF8E8E8E) << "¥0.01";
    }
    void redPacketCard() {
        QFETCH(RedPacketStatus, status);
        QFETCH(bool, claimed);
        QFETCH(qint64, claimedCents);
        QFETCH(QString, label);
        QFETCH(QRgb, top);
        QFETCH(QRgb, footer);
        QFETCH(QString, amount);
        // The table cannot leave a cell empty, so -1 stands for "no share" and is turned into an
        // empty optional here.
        const auto look = redPacketCardLook(
            cardPacket(status, claimed, claimedCents < 0 ? std::nullopt : std::optional<qint64>(claimedCents)));
        QCOMPARE(look.label, label);
        QCOMPARE(look.top.rgba(), top);
        QCOMPARE(look.footer.rgba(), footer);
        // A missing amount and an empty one both count as "" here.
        QCOMPARE(look.amount.value_or(QString()), amount);
    }

    // The transfer card's label for either side, its amount with two
    // decimals, and a remark only when there is text.
    void transferCard_data() {
        QTest::addColumn<TransferStatus>("status");
        QTest::addColumn<bool>("isSender");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("footer");
        QTest::newRow("pending, sender") << TransferStatus::pending << true << "待对方收款" << QRgb(0xFFE69330);
        QTest::newRow("pending, receiver") << TransferStatus::pending << false << "请收款" << QRgb(0xFFE69330);
        QTest::newRow("accepted, sender") << TransferStatus::accepted << true << "已被收款" << QRgb(0xFFE69330);
        QTest::newRow("accepted, receiver") << TransferStatus::accepted << false << "已收款" << QRgb(0xFFE69330);
        QTest::newRow("rejected, sender") << TransferStatus::rejected << true << "已退还" << QRgb(0xFFE69330);
        QTest::newRow("rejected, receiver") << TransferStatus::rejected << false << "已退还" << QRgb(0xFFE69330);
        QTest::newRow("expired, sender") << TransferStatus::expired << true << "已过期退还" << QRgb(0xFF9E9E9E);
        QTest::newRow("expired, receiver") << TransferStatus::expired << false << "已过期" << QRgb(0xFF9E9E9E);
    }
    void transferCard() {
        QFETCH(TransferStatus, status);
        QFETCH(bool, isSender);
        QFETCH(QString, label);
        QFETCH(QRgb, footer);
        TransferInfo t;
        // Less than one yuan, so the leading zero and the second decimal both have to be written:
        // 50 cents become ¥0.50.
        t.amount = Money::fromCents(50);
        t.status = status;
        t.remark = QString();
        const auto look = transferCardLook(t, isSender);
        QCOMPARE(look.label, label);
        QCOMPARE(look.footer.rgba(), footer);
        QCOMPARE(look.amount, QStringLiteral("¥0.50"));
        QVERIFY(!look.remark); // an empty remark is not shown
        t.remark = QStringLiteral("午饭");
        // The look is worked out anew, since the one above was made before the remark was set.
        QCOMPARE(transferCardLook(t, isSender).remark.value_or(QString()), QStringLiteral("午饭"));
    }

    // The record a message carries: its JSON object, else a stand-in with the
    // message's id, sender and time, still open; a text that begins with "{"
    // but does not read is logged.
    void recordOfMessage_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("logLine"); // empty: nothing logged
        QTest::newRow("record") << R"({"id":"rp-9","sender_id":"u-ann","status":"finished","created_at":"2026-01-02T03:04:05Z"})"
                                << "rp-9" << "";
        QTest::newRow("plain text") << "[红包]" << "m-77" << "";
        QTest::newRow("broken JSON") << "{\"id\":" << "m-77" << "Parse error: ";
        QTest::newRow("array-like") << "{}[" << "m-77" << "Parse error: ";
        QTest::newRow("wrong kind") << R"({"id":5})" << "m-77" << "Parse error: ";
    }
    void recordOfMessage() {
        QFETCH(QString, content);
        QFETCH(QString, id);
        QFETCH(QString, logLine);
        test::clearLog();
        const RedPacketInfo rp = redPacketOfMessage(walletMessage(MessageItemType::redPacket, content));
        QCOMPARE(rp.id, id);
        // With an empty logLine only the prefix is searched for, so those rows require that the
        // reader logged nothing at all under its name.
        QCOMPARE(test::logContains(QStringLiteral("[RedPacket] ") + logLine), !logLine.isEmpty());
        test::clearLog();
        // The same content is read as a transfer too. The first row holds a red packet's JSON, so
        // for the transfer only the id and the silent log are checked there.
        const TransferInfo tf = transferOfMessage(walletMessage(MessageItemType::transfer, content));
        QCOMPARE(tf.id, id);
        QCOMPARE(test::logContains(QStringLiteral("[Transfer] ") + logLine), !logLine.isEmpty());
        if (id == QStringLiteral("m-77")) {
            QCOMPARE(rp.message, QStringLiteral("恭喜发财，大吉大利"));
            QCOMPARE(rp.status, RedPacketStatus::active);
            QCOMPARE(rp.totalCount, qint64(1));
            QCOMPARE(rp.senderId, QStringLiteral("u-ann"));
            // The time has to come from the message, because the content of these rows has none to
            // offer.
            QCOMPARE(rp.createdAt.at, walletMessage(MessageItemType::redPacket, content).createdAt);
            QCOMPARE(tf.status, TransferStatus::pending);
            QCOMPARE(tf.amount, Money{});
            QCOMPARE(tf.senderId, QStringLiteral("u-ann"));
        } else {
            QCOMPARE(rp.status, RedPacketStatus::finished);
        }
    }
};

LIRUNE_TEST_MAIN(WalletCardsTest)
#include "wallet_cards_test.moc"
