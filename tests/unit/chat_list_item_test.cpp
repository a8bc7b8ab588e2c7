// What a chat list row shows: the unread badge, the preview line (kind label
// and icon, one sender prefix removed, the sender label, red wallet labels,
// the empty texts) and the entries of the desktop row menu.
#include "features/chat/providers/chat_item.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "features/chat/widgets/chat_list/chat_row_menu.h"
#include "test_main.h"

using namespace lirune;

namespace {

// Sets only the id, name and type. Every other field keeps its ChatItem default, so a test must
// set each field its expected result depends on.
ChatItem chatRow(ChatItemType type, const QString &name = QStringLiteral("Bob")) {
    ChatItem c;
    c.id = QStringLiteral("c-1");
    c.name = name;
    c.type = type;
    return c;
}

// Keeps null and empty apart: a null QString() in a data row becomes an absent value, while ""
// stays a present but empty text. The preview rows use both forms for the last message.
std::optional<QString> opt(const QString &s) { return s.isNull() ? std::nullopt : std::optional<QString>(s); }

} // namespace

// Qt Test pairs each slot with its _data slot and runs it once per row, fetching the columns by
// name. The rules are called as static functions on plain values, so no widget is built here. A
// failed QCOMPARE leaves the slot at once, so later checks of that row do not run.
class ChatListItemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows sit on both sides of each limit: 0 and 1 for showing a badge, 99 and 100 for
    // shortening the number.
    void badge_data() {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<ChatListItem::Badge>("badge");
        QTest::addColumn<QString>("text");
        QTest::newRow("none at 0") << qint64(0) << false << ChatListItem::Badge::none << "";
        QTest::newRow("none below 0") << qint64(-3) << false << ChatListItem::Badge::none << "";
        QTest::newRow("one") << qint64(1) << false << ChatListItem::Badge::count << "1";
        QTest::newRow("99 stays 99") << qint64(99) << false << ChatListItem::Badge::count << "99";
        QTest::newRow("100 reads 99+") << qint64(100) << false << ChatListItem::Badge::count << "99+";
        // badgeText gets only the count and knows nothing of muting, so "5" is still expected
        // although the badge itself is a dot.
        QTest::newRow("muted with 5: a dot") << qint64(5) << true << ChatListItem::Badge::dot << "5";
        QTest::newRow("muted with 0: nothing") << qint64(0) << true << ChatListItem::Badge::none << "";
    }
    void badge() {
        QFETCH(qint64, unread);
        QFETCH(bool, muted);
        QFETCH(ChatListItem::Badge, badge);
        QFETCH(QString, text);
        QCOMPARE(ChatListItem::badgeOf(unread, muted), badge);
        QCOMPARE(ChatListItem::badgeText(unread), text);
    }

    void preview_data() {
        QTest::addColumn<ChatItemType>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("mine");
        // A row's value must have exactly the column's type, so rows stream
        // std::optional(MessageContentType::photo). A bare enumerator would have another type and
        // stop the test.
        QTest::addColumn<std::optional<MessageContentType>>("kind");
        QTest::addColumn<QString>("shownSender");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("icon");
        const auto g = ChatItemType::group;
        const auto p = ChatItemType::private_;
        const std::optional<MessageContentType> none;
        QTest::newRow("group: sender prefix once") << g << "Team" << "Carol: see you" << "Carol" << false << none
                                                   << "Carol: " << "see you" << false << false;
        // Removing "Carol: " once from "Carol: Carol: twice" leaves "Carol: twice". The second
        // name belongs to the message and must stay.
        QTest::newRow("group: only one prefix goes")
            << g << "Team" << "Carol: Carol: twice" << "Carol" << false << none << "Carol: " << "Carol: twice" << false
            << false;
        // The prefix is the name, a colon and one space. Of the two spaces here the second
        // survives in the text.
        QTest::newRow("group: rest not trimmed") << g << "Team" << "Carol:  spaced" << "Carol" << false << none
                                                 << "Carol: " << " spaced" << false << false;
        // The prefix is cut by the sender's name, but the label comes from isSentByMe and replaces
        // that name.
        QTest::newRow("group: own message") << g << "Team" << "Alice: hi" << "Alice" << true << none << "您: "
                                            << "hi" << false << false;
        // Without a sender a group has nobody to name, so the label is empty. A private chat in
        // the same state still gets its peer label.
        QTest::newRow("group: no sender, no label") << g << "Team" << "notice" << QString() << false << none << ""
                                                    << "notice" << false << false;
        // No sender is stored here, so the chat's own name serves as the prefix to cut.
        QTest::newRow("private: chat name prefix goes") << p << "Bob" << "Bob: hey" << QString() << false << none
                                                        << "对方: " << "hey" << false << false;
        // The sender's name matches first and uses up the single removal, so "Bob: " stays
        // although it is the chat's name.
        QTest::newRow("private: sender before name")
            << p << "Bob" << "Robert: Bob: hey" << "Robert" << false << none << "对方: " << "Bob: hey" << false << false;
        QTest::newRow("private: own picture, empty text")
            << p << "Bob" << "" << QString() << true << std::optional(MessageContentType::photo) << "您: " << "[图片]"
            << false << true;
        // The kind decides the icon and the text decides the words, so a file name replaces the
        // label without losing the icon.
        QTest::newRow("private: text replaces label, icon stays")
            << p << "Bob" << "sunset.jpg" << QString() << false << std::optional(MessageContentType::photo)
            << "对方: " << "sunset.jpg" << false << true;
        QTest::newRow("red packet from the peer")
            << p << "Bob" << "" << QString() << false << std::optional(MessageContentType::redPacket) << "对方: "
            << "[红包]" << true << false;
        // The kind is absent, so the text alone turns the preview red.
        QTest::newRow("exact red packet text") << p << "Bob" << "[红包]" << QString() << false << none << "对方: "
                                               << "[红包]" << true << false;
        // The counterpart of the row above: the kind says red packet, yet the colour needs the
        // whole text to equal the label.
        QTest::newRow("red packet text that goes on stays grey")
            << p << "Bob" << "[红包] 恭喜发财" << QString() << false << std::optional(MessageContentType::redPacket)
            << "对方: " << "[红包] 恭喜发财" << false << false;
        // The colour is judged after the prefix is cut: "Carol: [转账]" becomes "[转账]", which
        // matches exactly.
        QTest::newRow("transfer in a group") << g << "Team" << "Carol: [转账]" << "Carol" << false
                                             << std::optional(MessageContentType::transfer) << "Carol: " << "[转账]"
                                             << true << false;
        // The last message is absent here, not empty as in the picture row, and the kind's label
        // stands in just the same.
        QTest::newRow("voice label") << g << "Team" << QString() << "Carol" << false
                                     << std::optional(MessageContentType::voice) << "Carol: " << "[语音]" << false
                                     << true;
    }
    void preview() {
        QFETCH(ChatItemType, type);
        QFETCH(QString, name);
        QFETCH(QString, last);
        QFETCH(QString, sender);
        QFETCH(bool, mine);
        QFETCH(std::optional<MessageContentType>, kind);
        QFETCH(QString, shownSender);
        QFETCH(QString, shownText);
        QFETCH(bool, red);
        QFETCH(bool, icon);
        ChatItem c = chatRow(type, name);
        c.lastMessage = opt(last);
        c.lastMessageSender = opt(sender);
        c.isSentByMe = mine;
        c.lastMessageType = kind;
        const ChatListItem::Preview pv = ChatListItem::previewOf(c);
        QCOMPARE(pv.sender, shownSender);
        QCOMPARE(pv.text, shownText);
        QCOMPARE(pv.textRed, red);
        // Checks only that there is an icon, not which one.
        QCOMPARE(pv.icon.has_value(), icon);
        // The empty text and the message preview exclude each other, so each of these rows must
        // leave it blank.
        QVERIFY(pv.emptyText.isEmpty());
    }

    // A chat without a message shows its kind's empty text, no sender, no icon.
    void emptyTexts_data() {
        QTest::addColumn<ChatItemType>("type");
        QTest::addColumn<std::optional<MessageContentType>>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("private") << ChatItemType::private_ << std::optional<MessageContentType>()
                                 << "发条消息，开始聊天吧";
        // A text kind without text counts as no message, whereas a picture without text is
        // previewed by its label.
        QTest::newRow("group, text kind") << ChatItemType::group << std::optional(MessageContentType::text)
                                          << "群组已创建，发条消息开启群聊";
        QTest::newRow("channel") << ChatItemType::channel << std::optional<MessageContentType>() << "暂无内容";
    }
    void emptyTexts() {
        QFETCH(ChatItemType, type);
        QFETCH(std::optional<MessageContentType>, kind);
        QFETCH(QString, text);
        ChatItem c = chatRow(type);
        // This stores a present but empty string, not an absent value, and it must still count as
        // no message.
        c.lastMessage = QString();
        c.lastMessageType = kind;
        // The sender and the own-message flag are set on purpose: either could produce a label,
        // and the empty text must suppress both.
        c.lastMessageSender = QStringLiteral("Carol");
        c.isSentByMe = true;
        const ChatListItem::Preview pv = ChatListItem::previewOf(c);
        QCOMPARE(pv.emptyText, text);
        QVERIFY(pv.sender.isEmpty());
        QVERIFY(pv.text.isEmpty());
        QVERIFY(!pv.icon);
    }

    // Read, pin, mute, delete, with the labels of the row's state.
    void menuEntries_data() {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("read, plain") << qint64(0) << false << false
                                     << QStringList{"标为未读", "置顶", "静音", "删除"};
        QTest::newRow("negative count counts as read") << qint64(-1) << false << false
                                                       << QStringList{"标为未读", "置顶", "静音", "删除"};
        QTest::newRow("unread, pinned, muted") << qint64(3) << true << true
                                               << QStringList{"标为已读", "取消置顶", "取消静音", "删除"};
    }
    void menuEntries() {
        QFETCH(qint64, unread);
        QFETCH(bool, pinned);
        QFETCH(bool, muted);
        QFETCH(QStringList, labels);
        ChatItem c = chatRow(ChatItemType::private_);
        c.unreadCount = unread;
        c.isPinned = pinned;
        c.isMuted = muted;
        QStringList shown;
        // The actions are gathered beside the labels because a label changes with the state while
        // its action and position do not.
        QList<SwipeAction> actions;
        for (const auto &e : ChatRowMenu::entries(c)) {
            shown << e.label;
            actions << e.action;
        }
        QCOMPARE(shown, labels);
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE(actions, (QList<SwipeAction>{SwipeAction::read, SwipeAction::pin, SwipeAction::mute,
                                              SwipeAction::delete_}));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its moc output is included below, after
// the definition it needs.
LIRUNE_TEST_MAIN(ChatListItemTest)
#include "chat_list_item_test.moc"
