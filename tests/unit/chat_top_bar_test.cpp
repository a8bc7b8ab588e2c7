/*
 * Checks what the chat top bar shows for a given set of inputs, without building a widget. A test
 * fills an Inputs value, passes it to ChatTopBarContent::from and compares the returned subtitle,
 * badge, official mark, title or avatar. The details state and the optional chat go together: the
 * tests supply a chat when the state is State::chat and leave it empty otherwise. The expected
 * subtitles are Simplified Chinese, so they depend on that language being in effect.
 */
#include "features/chat/widgets/chat_top_bar_content.h"
#include "test_main.h"

using namespace lirune;
using State = ChatTopBarContent::DetailState;

namespace {

// The name differs from the page name in inputs(), so a title check reveals which source was used.
// The uuid equals the chat id there, as both describe the same chat.
Chat chatOf(qint64 members, qint64 online) {
    Chat c;
    c.uuid = QStringLiteral("chat-1");
    c.name = QStringLiteral("Server name");
    c.memberCount = members;
    c.onlineCount = online;
    return c;
}

// Fills in just what every test needs; callers set the typing count, row data or official lists on
// the result before passing it to from().
ChatTopBarContent::Inputs inputs(ChatType type, State state, std::optional<Chat> chat = std::nullopt) {
    ChatTopBarContent::Inputs in;
    in.chatId = QStringLiteral("chat-1");
    in.pageName = QStringLiteral("Page name");
    in.type = type;
    in.detailState = state;
    in.chat = std::move(chat);
    return in;
}

} // namespace

class ChatTopBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows cover chat kind against details state, then the typing override. The last column holds
    // the part of the text that is accented, empty when none is.
    void subtitle_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("members");
        QTest::addColumn<qint64>("online");
        QTest::addColumn<int>("typing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accent"); // the accent part
        const int P = int(ChatType::private_), G = int(ChatType::group), C = int(ChatType::channel);
        const int held = int(State::chat);
        // For a private chat the online count decides the wording: 1 gives online and 0 gives
        // offline. The state none also reads as offline, while a failed load shows nothing at all.
        QTest::newRow("private online") << P << held << qint64(2) << qint64(1) << 0 << "在线" << "在线";
        QTest::newRow("private offline") << P << held << qint64(2) << qint64(0) << 0 << "离线" << "";
        QTest::newRow("private none") << P << int(State::none) << qint64(0) << qint64(0) << 0 << "离线" << "";
        QTest::newRow("private loading") << P << int(State::loading) << qint64(0) << qint64(0) << 0 << "..." << "";
        QTest::newRow("private failed") << P << int(State::failed) << qint64(0) << qint64(0) << 0 << "" << "";
        QTest::newRow("group none online") << G << held << qint64(12) << qint64(0) << 0 << "12 位成员" << "";
        // The online part is added when the count is above zero, and it alone is accented; the
        // member count before it stays plain.
        QTest::newRow("group 3 online") << G << held << qint64(12) << qint64(3) << 0 << "12 位成员，3 位在线" << "3 位在线";
        QTest::newRow("group loading") << G << int(State::loading) << qint64(0) << qint64(0) << 0 << "加载中..." << "";
        QTest::newRow("group none") << G << int(State::none) << qint64(0) << qint64(0) << 0 << "" << "";
        QTest::newRow("channel 9999") << C << held << qint64(9999) << qint64(0) << 0 << "9999 订阅者" << "";
        // From 10000 on, the count is shown in units of ten thousand with one decimal: 12345 /
        // 10000 = 1.2345 becomes 1.2, and 10000 itself keeps its decimal as 1.0. One below, 9999
        // is still written out in full.
        QTest::newRow("channel 12345") << C << held << qint64(12345) << qint64(0) << 0 << "1.2万订阅者" << "";
        QTest::newRow("channel 10000") << C << held << qint64(10000) << qint64(0) << 0 << "1.0万订阅者" << "";
        QTest::newRow("channel loading") << C << int(State::loading) << qint64(0) << qint64(0) << 0 << "加载中..." << "";
        // Typing replaces the whole subtitle and is fully accented. A private chat gives no
        // number, a group gives the count, and it wins over the loading text as well.
        QTest::newRow("private typing") << P << held << qint64(2) << qint64(1) << 1 << "正在输入..." << "正在输入...";
        QTest::newRow("group two typing") << G << held << qint64(12) << qint64(3) << 2 << "2 人正在输入..." << "2 人正在输入...";
        QTest::newRow("typing while loading") << G << int(State::loading) << qint64(0) << qint64(0) << 1 << "1 人正在输入..." << "1 人正在输入...";
    }
    void subtitle() {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(qint64, members);
        QFETCH(qint64, online);
        QFETCH(int, typing);
        QFETCH(QString, text);
        QFETCH(QString, accent);
        // Counts reach the content through the chat alone, so the zeros in rows of other states
        // are placeholders that are not used.
        auto in = inputs(ChatType(type), State(state), State(state) == State::chat ? std::optional(chatOf(members, online)) : std::nullopt);
        in.typingCount = typing;
        const ChatTopBarContent c = ChatTopBarContent::from(in);
        QCOMPARE(c.subtitleText(), text);
        // The subtitle is a list of runs. Joining the accented ones gives a text to compare with
        // the column, and an unexpected accent in a plain row would make it non-empty.
        QString accented;
        for (const auto &run : c.subtitle)
            if (run.accent) accented += run.text;
        QCOMPARE(accented, accent);
    }

    // The cap lies between 99, shown as it is, and 100, shown as "99+". Zero gives an empty badge.
    void badge_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("3 and 120") << 123 << "99+";
    }
    void badge() {
        QFETCH(int, unread);
        QFETCH(QString, badge);
        // The details are still loading here, so the badge must come from the unread count without
        // waiting for a chat.
        auto in = inputs(ChatType::private_, State::loading);
        in.unreadElsewhere = unread;
        QCOMPARE(ChatTopBarContent::from(in).badge, badge);
    }

    // Whether the official badge shows, by details state and chat kind.
    void official_data() {
        // A private chat is official through its peer, whose id comes with the details in these
        // rows, so it shows nothing before they load. A group is matched by its chat id, known
        // from the start, so loading and failed still show the badge; the state none hides it for
        // both.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("official");
        const int P = int(ChatType::private_), G = int(ChatType::group);
        QTest::newRow("private, peer official") << P << int(State::chat) << true;
        QTest::newRow("private, loading") << P << int(State::loading) << false;
        QTest::newRow("private, none") << P << int(State::none) << false;
        QTest::newRow("group, chat official") << G << int(State::chat) << true;
        QTest::newRow("group, loading") << G << int(State::loading) << true;
        QTest::newRow("group, failed") << G << int(State::failed) << true;
        QTest::newRow("group, none") << G << int(State::none) << false;
    }
    void official() {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(bool, official);
        Chat chat = chatOf(2, 0);
        chat.targetUserId = QStringLiteral("peer-9");
        auto in = inputs(ChatType(type), State(state), State(state) == State::chat ? std::optional(chat) : std::nullopt);
        // Both lists are filled for every row, so the differences between rows come from the kind
        // and the state alone. Emptying them afterwards shows that the badge rests on the lists.
        in.officialUsers = {QStringLiteral("peer-9")};
        in.officialChats = {QStringLiteral("chat-1")};
        QCOMPARE(ChatTopBarContent::from(in).official, official);
        in.officialUsers.clear();
        in.officialChats.clear();
        QVERIFY(!ChatTopBarContent::from(in).official);
    }

    // Walks the fallback chain by changing one Inputs value step by step, so each block depends on
    // what the earlier ones left in it, and their order matters.
    void titleAndAvatarFallBack() {
        // Loaded details: the server's name, coloured by its style; the avatar from the details.
        Chat chat = chatOf(2, 0);
        chat.nicknameColor = QStringLiteral("name:3");
        chat.avatar = QStringLiteral("https://h/a.png");
        chat.targetUserId = QStringLiteral("peer-9");
        auto in = inputs(ChatType::private_, State::chat, chat);
        // The row data is set from the start, although the details should win over it; the first
        // checks would fail if the row took precedence.
        in.rowName = QStringLiteral("Row name");
        in.rowAvatar = QStringLiteral("https://h/row.png");
        in.rowTargetId = QStringLiteral("row-peer");
        ChatTopBarContent c = ChatTopBarContent::from(in);
        QCOMPARE(c.title, QStringLiteral("Server name"));
        QVERIFY(c.styledTitle);
        QCOMPARE(c.titleStyle, QStringLiteral("name:3"));
        QCOMPARE(c.avatar.imageUrl, QStringLiteral("https://h/a.png"));
        QCOMPARE(*c.avatar.colorId, QStringLiteral("peer-9"));
        QCOMPARE(c.avatar.size, 34.0);
        // Loading: the page's name as plain text; the row's picture and peer in the avatar.
        in.detailState = State::loading;
        // Cleared together with the state, so that no name or avatar from the details can remain
        // for the next checks.
        in.chat.reset();
        c = ChatTopBarContent::from(in);
        QCOMPARE(c.title, QStringLiteral("Page name"));
        QVERIFY(!c.styledTitle);
        // Title and avatar part ways here: with a row name present, the title still takes the page
        // name, while the avatar takes the row's name.
        QCOMPARE(c.avatar.name, QStringLiteral("Row name"));
        QCOMPARE(c.avatar.imageUrl, QStringLiteral("https://h/row.png"));
        QCOMPARE(*c.avatar.colorId, QStringLiteral("row-peer"));
        // Nothing but the page: its own fields, the chat id as the colour key.
        in.rowName.reset();
        in.rowAvatar.reset();
        in.rowTargetId.reset();
        in.pageAvatar = QStringLiteral("https://h/page.png");
        c = ChatTopBarContent::from(in);
        QCOMPARE(c.avatar.name, QStringLiteral("Page name"));
        QCOMPARE(c.avatar.imageUrl, QStringLiteral("https://h/page.png"));
        QCOMPARE(*c.avatar.colorId, QStringLiteral("chat-1"));
        // Groups colour their avatar by the chat id whatever the details say.
        in.type = ChatType::group;
        // The details carry peer-9 as the target user again, which coloured the private chat's
        // avatar above. For a group it has to be ignored in favour of chat-1.
        in.detailState = State::chat;
        in.chat = chat;
        QCOMPARE(*ChatTopBarContent::from(in).avatar.colorId, QStringLiteral("chat-1"));
        // A chat without a name keeps the page's name in the title.
        chat.name.reset();
        // Inputs holds its own copy of the chat, so clearing the name on the local one has no
        // effect until it is assigned again.
        in.chat = chat;
        QCOMPARE(ChatTopBarContent::from(in).title, QStringLiteral("Page name"));
    }
};

LIRUNE_TEST_MAIN(ChatTopBarTest)
#include "chat_top_bar_test.moc"
