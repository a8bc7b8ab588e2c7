// One person has one placeholder colour on every screen, the one of the
// person's uuid, also where a screen knows the numeric id too; a group or
// channel has the one of its chat id, and one picture on every screen.
#include "core/services/api/api_config.h"
#include "features/call/pages/incoming_call_page.h"
#include "features/call/widgets/call_peer_avatar.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "features/chat/widgets/chat_top_bar_content.h"
#include "shared/providers/contact_list_notifier.h"
#include "features/profile/pages/group_profile_page.h"
#include "integration/chat_list_rig.h"
#include "server/domain.h"
#include "shared/widgets/avatar_color_id.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/avatar_widget.h"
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

// Alice signed in, with the app's container current while it lives.
struct SignedIn {
    test::ChatListRig rig;
    bool start() {
        test::openLocalDatabase();
        if (!rig.start()) return false;
        AppContainer::setCurrent(rig.c.get());
        return true;
    }
    ~SignedIn() { AppContainer::setCurrent(nullptr); }
};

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

    // The call views know the caller by the numeric id of the call event;
    // they colour the caller by the uuid that the contacts or the private
    // chats hold, as every other screen does.
    void callViewsTakeTheCallersUuid_data() {
        QTest::addColumn<QString>("knownFrom");
        QTest::newRow("a contact") << "contacts";
        QTest::newRow("a private chat") << "chats";
        QTest::newRow("nobody") << "";
    }
    void callViewsTakeTheCallersUuid() {
        QFETCH(QString, knownFrom);
        SignedIn app;
        QVERIFY(app.start());
        test::ChatListRig &rig = app.rig;
        if (knownFrom == QLatin1String("contacts")) {
            rig.server().addContact(rig.alice.id, rig.bob.id);
            rig.pastThrottle();
            QCoro::waitFor(rig.c->read(contactListProvider)->loadFromServer());
        } else if (knownFrom == QLatin1String("chats")) {
            rig.server().createPrivateChat(rig.alice.id, rig.bob.id);
            rig.load();
        }
        const QString expected = knownFrom.isEmpty() ? rig.bob.idText() : rig.bob.uuid;
        CallInfo call;
        call.callId = 1;
        call.peerUserId = rig.bob.idText();
        call.peerName = QStringLiteral("Bob");
        QCOMPARE(callPeerAvatar(call, rig.c.get()).colorId, std::optional<QString>(expected));
        // A call placed to the uuid keeps it.
        call.peerUserId = rig.bob.uuid;
        QCOMPARE(callPeerAvatar(call, rig.c.get()).colorId, std::optional<QString>(rig.bob.uuid));

        call.peerUserId = rig.bob.idText();
        IncomingCallPage page(call);
        QList<AvatarWidget *> avatars;
        for (QWidget *w : page.findChildren<QWidget *>())
            if (auto *avatar = dynamic_cast<AvatarWidget *>(w)) avatars << avatar;
        QCOMPARE(avatars.size(), 1);
        QCOMPARE(avatars.first()->spec().colorId, std::optional<QString>(expected));
    }

    // A group's profile shows the group's picture also when it was opened
    // without one (after creating the group, from a search or a link): the
    // picture of the chat list and of the group's details.
    void groupProfileShowsTheGroupsPicture_data() {
        QTest::addColumn<bool>("openedWithPicture");
        QTest::newRow("opened without a picture") << false;
        QTest::newRow("opened with the picture") << true;
    }
    void groupProfileShowsTheGroupsPicture() {
        QFETCH(bool, openedWithPicture);
        SignedIn app;
        QVERIFY(app.start());
        test::ChatListRig &rig = app.rig;
        const QString group = rig.server().createGroup(rig.carol.id, {rig.alice.id, rig.bob.id}, QStringLiteral("Hikers"));
        rig.server().store().chat(group)->avatar = QStringLiteral("/uploads/hikers-grid.png");
        rig.load();
        const QString picture = ApiConfig::getMediaUrl(QStringLiteral("/uploads/hikers-grid.png"));
        std::optional<QString> rowPicture;
        for (const ChatItem &row : rig.state().allChats())
            if (row.id == group) rowPicture = row.avatar;
        QCOMPARE(rowPicture, std::optional<QString>(picture));

        GroupProfilePage page(group, QStringLiteral("Hikers"), openedWithPicture ? rowPicture : std::nullopt, false);
        const auto headerPicture = [&] {
            auto *avatar = page.findChild<AvatarWidget *>(QStringLiteral("profileAvatar"));
            return avatar ? avatar->spec().imageUrl : QStringLiteral("<none>");
        };
        QVERIFY2(test::ChatListRig::waitUntil([&] {
                     rig.settle();
                     return headerPicture() == picture;
                 }),
                 qPrintable(headerPicture()));
    }
};

LIRUNE_TEST_MAIN(OneColourPerPersonTest)
#include "one_colour_per_person_test.moc"
