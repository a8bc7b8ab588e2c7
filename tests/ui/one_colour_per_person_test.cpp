// One person has one placeholder colour on every screen, the one of the
// person's uuid, also where a screen knows the numeric id too; a group or
// channel has the one of its chat id.
#include "features/chat/providers/chat_item.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "features/chat/widgets/chat_top_bar_content.h"
#include "shared/widgets/avatar_color_id.h"
#include "shared/widgets/avatar_painter.h"
#include "test_main.h"

#include <QPainter>

using namespace lirune;

namespace {

// Bob's two ids fall on different colours of the palette.
const QString kBobUuid = QStringLiteral("u-bob-2");
const QString kBobNumeric = QStringLiteral("7");

ChatItem privateRowWithBob() {
    ChatItem row;
    row.id = QStringLiteral("chat-with-bob");
    row.name = QStringLiteral("Bob");
    row.type = ChatItemType::private_;
    row.targetId = kBobNumeric;
    row.targetUuid = kBobUuid;
    return row;
}

} // namespace

class OneColourPerPersonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(AvatarPalette::colorForId(kBobUuid) != AvatarPalette::colorForId(kBobNumeric));
        QVERIFY(AvatarPalette::colorForId(kBobUuid) != AvatarPalette::colorForId(privateRowWithBob().id));
    }

    void colourIds_data() {
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<QString>("peerUuid"); // "-": unknown
        QTest::addColumn<QString>("peerId");   // "-": unknown
        QTest::addColumn<QString>("expected");
        QTest::newRow("private: the uuid") << true << kBobUuid << kBobNumeric << kBobUuid;
        QTest::newRow("private: the id without a uuid") << true << "-" << kBobNumeric << kBobNumeric;
        QTest::newRow("private: an empty uuid") << true << "" << kBobNumeric << kBobNumeric;
        QTest::newRow("private: no peer known") << true << "-" << "-" << "chat-1";
        QTest::newRow("group: the chat id") << false << kBobUuid << kBobNumeric << "chat-1";
    }
    void colourIds() {
        QFETCH(bool, isPrivate);
        QFETCH(QString, peerUuid);
        QFETCH(QString, peerId);
        QFETCH(QString, expected);
        const auto opt = [](const QString &s) { return s == QLatin1String("-") ? std::nullopt : std::optional(s); };
        QCOMPARE(AvatarColorId::ofChat(isPrivate, QStringLiteral("chat-1"), opt(peerUuid), opt(peerId)), expected);
    }

    // The chat list paints a private chat in the peer's uuid colour, as the
    // contacts and the settings do.
    void chatListRowTakesThePeersUuid() {
        const ChatItem row = privateRowWithBob();
        const QRect rect(0, 0, 320, ChatListItem::kHeight);
        const QColor page = ChatListItem::background(false);
        QImage painted(rect.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(page);
        {
            QPainter p(&painted);
            ChatListItem::paint(p, rect, row, ChatListItem::Look{}, QImage());
        }
        const QRectF avatar(ChatListItem::kLeft, (ChatListItem::kHeight - ChatListItem::kAvatar) / 2.0,
                            ChatListItem::kAvatar, ChatListItem::kAvatar);
        QImage expected(rect.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(page);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            AvatarSpec spec;
            spec.name = row.name;
            spec.colorId = kBobUuid;
            spec.size = ChatListItem::kAvatar;
            spec.borderRadius = ChatListItem::kAvatarRadius;
            AvatarPainter::paint(p, avatar, spec, QImage());
        }
        // Beside the initial, inside the rounded square.
        const QPoint probe(int(avatar.left()) + 6, int(avatar.center().y()));
        QCOMPARE(painted.pixelColor(probe), expected.pixelColor(probe));
    }

    // The conversation's top bar: the peer's uuid from the chat list row,
    // also while the details hold only the numeric id; a group by its chat id.
    void topBarTakesThePeersUuid_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("details");
        QTest::addColumn<QString>("expected");
        QTest::newRow("private, details loaded") << int(ChatType::private_) << true << kBobUuid;
        QTest::newRow("private, row only") << int(ChatType::private_) << false << kBobUuid;
        QTest::newRow("group") << int(ChatType::group) << true << "chat-with-bob";
    }
    void topBarTakesThePeersUuid() {
        QFETCH(int, type);
        QFETCH(bool, details);
        QFETCH(QString, expected);
        const ChatItem row = privateRowWithBob();
        ChatTopBarContent::Inputs in;
        in.chatId = row.id;
        in.pageName = row.name;
        in.type = ChatType(type);
        in.rowName = row.name;
        in.rowTargetId = row.targetId;
        in.rowTargetUuid = row.targetUuid;
        if (details) {
            Chat chat;
            chat.uuid = row.id;
            chat.type = ChatType(type);
            chat.name = row.name;
            chat.targetUserId = kBobNumeric;
            in.detailState = ChatTopBarContent::DetailState::chat;
            in.chat = chat;
        }
        QCOMPARE(ChatTopBarContent::from(in).avatar.colorId, std::optional<QString>(expected));
    }
};

LIRUNE_TEST_MAIN(OneColourPerPersonTest)
#include "one_colour_per_person_test.moc"
