/*
 * Runs the search page on top of the chat list rig and the local message database, and checks
 * which chats, messages and fixed texts it shows. SearchRig::start() comes first in the tests: it
 * opens the database, creates a private chat and a group on the backend, loads the chats, and then
 * builds the page in the chosen language. A test stores messages, types a query, and mostly polls
 * while settling the rig, because results arrive some time after the text changes. It then reads
 * the page's message results and list rows, or opens a row and looks at the selected chat.
 */
#include "../integration/chat_list_rig.h"
#include "core/i18n/language_notifier.h"
#include "core/services/storage/models/message_model.h"
#include "core/ui/virtual_list.h"
#include "features/search/pages/search_page.h"
#include "features/search/widgets/search_result_list.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/search_input.h"
#include "shown_texts.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QLineEdit>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

namespace {

// Makes a sent message from Bob. The creation time matters because hits are expected newest first.
// The message type is left at its default, and tests that need another one set it afterwards.
MessageModel storedText(const QString &id, const QString &chatId, const QString &text, qint64 createdMs) {
    MessageModel m;
    m.id = id;
    m.chatId = chatId;
    m.senderId = QStringLiteral("2");
    m.senderName = QStringLiteral("Bob");
    m.content = text;
    m.status = MsgStatus::sent;
    m.createdAt = Timestamp::fromMillis(createdMs);
    return m;
}

struct SearchRig {
    ChatListRig rig;
    std::unique_ptr<QWidget> window;
    // The window owns the page as its parent. The QPointer turns null when the window deletes it,
    // so it never dangles.
    QPointer<SearchPage> page;
    QString bobChat;
    QString hikingGroup;
    i18n::AppLanguage openedIn; // the language the page is built in

    // The order matters: the chats must exist on the server before the app starts and loads them,
    // and the language must be set before the page is built. Gives false when the backend or the
    // app does not start, and the page is then still null.
    bool start() {
        openLocalDatabase();
        if (!rig.startBackend()) return false;
        bobChat = rig.server().createPrivateChat(rig.alice.id, rig.bob.id);
        hikingGroup = rig.server().createGroup(rig.alice.id, {rig.bob.id}, QStringLiteral("周末徒步"));
        if (!rig.startApp()) return false;
        AppContainer::setCurrent(rig.c.get());
        rig.load();
        setLanguage(openedIn);
        window = std::make_unique<QWidget>();
        window->resize(420, 700);
        page = new SearchPage(*rig.c, true, window.get());
        page->resize(420, 700);
        window->show();
        rig.settle();
        return true;
    }
    // Deleting the window takes the page with it. Work still pending is then settled while the
    // container is current, and only after that is the current pointer cleared.
    ~SearchRig() {
        window.reset();
        rig.settle();
        AppContainer::setCurrent(nullptr);
    }
    // Replaces the whole text in one change, so the page sees the full query at once and not
    // letter by letter.
    void type(const QString &text) { page->searchField()->field()->setText(text); }
    void setLanguage(i18n::AppLanguage language) {
        QCoro::waitFor(rig.c->read(i18n::languageProvider)->setLanguage(language));
        rig.settle();
    }
    // The field's hint, the cancel button, the hint under the bar and the section headers.
    QStringList fixedTexts() const {
        // Section headers are read from the list's row data and added to the texts that the
        // widgets show. Empty strings, such as an unused placeholder, are dropped at the end so
        // they are not judged as text.
        QStringList out = test::shownTexts(page) << page->placeholderText();
        for (const auto &row : page->results()->rows())
            if (const auto *h = std::get_if<SearchResultList::Header>(&row)) out << h->title;
        out.removeAll(QString());
        return out;
    }
    QStringList messageIds() const {
        QStringList out;
        for (const MessageSearchHit &h : page->messageResults()) out << h.messageId;
        return out;
    }
    // Compares the order as well as the ids, and polls until they match or the wait gives up. It
    // returns at once if the current results already match, so a repeated query needs the results
    // cleared in between to prove anything.
    bool messagesAre(const QStringList &ids) {
        return ChatListRig::waitUntil([&] {
            rig.settle();
            return messageIds() == ids;
        });
    }
    // One entry per row, in row order, with headers in brackets, so an index here is the index
    // that openRow() takes. The last branch expects a message hit: std::get throws for any other
    // kind of row.
    QStringList rowTitles() const {
        QStringList out;
        for (const auto &row : page->results()->rows()) {
            if (const auto *h = std::get_if<SearchResultList::Header>(&row)) out << u'[' + h->title + u']';
            else if (const auto *c = std::get_if<ChatItem>(&row)) out << c->name;
            else if (const auto *k = std::get_if<ContactItem>(&row)) out << k->name;
            else out << std::get<MessageSearchHit>(row).messageId;
        }
        return out;
    }
};

} // namespace

class SearchPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    void wildcardsMatchLiterally_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // Read as a wildcard, this would match all eight stored messages. Taken literally it finds
        // "50% off" and not "50 off".
        QTest::newRow("percent") << QStringLiteral("%") << QStringList{"pct"};
        // As a wildcard the underscore stands for any one character, and "axb" would match too.
        QTest::newRow("underscore") << QStringLiteral("a_b") << QStringList{"under"};
        // The escaped literal is a single backslash, as in the stored C:\dir.
        QTest::newRow("backslash") << QStringLiteral("\\") << QStringList{"slash"};
        QTest::newRow("quote") << QStringLiteral("it's") << QStringList{"quote"};
        // hello2 is 500 ms old and hello1 1000 ms, so hello2 leads. They lie in different chats,
        // so the order must hold across chats.
        QTest::newRow("any case, newest first") << QStringLiteral("HELLO") << QStringList{"hello2", "hello1"};
    }
    void wildcardsMatchLiterally() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        SearchRig f;
        QVERIFY(f.start());
        // Taken from the rig's scheduler, so the stored times lie in the past of the clock the app
        // runs on.
        const qint64 t = f.rig.sched->nowMs();
        QVERIFY(waitDb(localDatabase().messageModels().putAll(
                           {storedText("pct", f.bobChat, "50% off", t - 5000), storedText("plain", f.bobChat, "50 off", t - 4000),
                            storedText("under", f.bobChat, "a_b", t - 3000), storedText("axb", f.bobChat, "axb", t - 2500),
                            storedText("slash", f.bobChat, "C:\\dir", t - 2000), storedText("quote", f.bobChat, "it's", t - 1500),
                            storedText("hello1", f.bobChat, "hello there", t - 1000),
                            storedText("hello2", f.hikingGroup, "Hello again", t - 500)}))
                    .ok());
        f.type(query);
        QVERIFY(f.messagesAre(ids));
    }

    // Only live text messages are hits: no recalled message, and no picture,
    // album or wallet message by the words of its stored data. The live text
    // holds every query, so a search done shows it alone.
    void liveTextMessagesOnly_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("a recalled text's words") << QStringLiteral("trip");
        QTest::newRow("an album's data") << QStringLiteral("jpg");
        QTest::newRow("a transfer's data") << QStringLiteral("receiver_id");
        QTest::newRow("the own red packet's data") << QStringLiteral("total_amount");
    }
    void liveTextMessagesOnly() {
        QFETCH(QString, query);
        SearchRig f;
        QVERIFY(f.start());
        const qint64 t = f.rig.sched->nowMs();
        // Its text holds "trip" like the live message's, so only the deleted flag can keep it out.
        MessageModel recalled = storedText("recalled", f.bobChat, "trip plan, taken back", t - 5000);
        recalled.isDeleted = true;
        MessageModel album = storedText("album", f.bobChat, R"({"items":[{"url":"/uploads/trip.jpg"}]})", t - 4000);
        album.type = MsgType::image;
        MessageModel transfer = storedText("transfer", f.bobChat, R"({"receiver_id":"2","amount":5,"remark":"trip"})", t - 3000);
        transfer.type = MsgType::transfer;
        // The user's own wallet message, stored as a text holding its JSON.
        MessageModel ownPacket = storedText("ownPacket", f.bobChat, R"({"red_packet_id":"9","total_amount":8,"greeting":"trip"})", t - 2000);
        // The message type is not changed here, unlike for the album and the transfer, so a filter
        // by type alone would let this one through.
        ownPacket.senderId = f.rig.alice.uuid;
        ownPacket.isOutgoing = true;
        const MessageModel live = storedText("live", f.bobChat, "trip.jpg receiver_id total_amount", t - 1000);
        QVERIFY(waitDb(localDatabase().messageModels().putAll({live, recalled, album, transfer, ownPacket})).ok());
        f.type(query);
        QVERIFY(f.messagesAre({"live"}));
    }

    void sectionsLimitsAndTheStrangerChat() {
        SearchRig f;
        QVERIFY(f.start());
        const qint64 t = f.rig.sched->nowMs();
        QList<MessageModel> stored;
        // Ids run from m00 to m59, padded to two digits, and each message is 1 ms newer than the
        // one before.
        for (int i = 0; i < 60; ++i)
            stored << storedText(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')), f.bobChat,
                                 QStringLiteral("trip plan %1").arg(i), t - 100000 + i);
        // Older than the other 60 and in a chat that the list does not hold. It also matches
        // "trip", but as the 61st and oldest it falls outside the 50 shown.
        stored << storedText(QStringLiteral("stranger"), QStringLiteral("not-listed"), QStringLiteral("trip elsewhere"),
                             t - 200000);
        QVERIFY(waitDb(localDatabase().messageModels().putAll(stored)).ok());
        f.type(QStringLiteral("trip"));
        QVERIFY(ChatListRig::waitUntil([&] {
            f.rig.settle();
            return f.page->messageResults().size() == 50;
        }));
        const auto &hits = f.page->messageResults();
        QCOMPARE(hits[0].messageId, QStringLiteral("m59")); // newest first
        // The cap keeps the newest 50 of the matches: index 0 is m59, so index 49 is 59 - 49 =
        // m10.
        QCOMPARE(hits[49].messageId, QStringLiteral("m10"));
        QCOMPARE(hits[0].chatName, QStringLiteral("Bob"));

        f.type(QStringLiteral("elsewhere"));
        QVERIFY(f.messagesAre({"stranger"}));
        // With no listed chat to take a name from, the hit carries an empty one and type 1, which
        // opens as a private chat below.
        QCOMPARE(f.page->messageResults()[0].chatName, QString());
        QCOMPARE(f.page->messageResults()[0].chatType, 1);
        QCOMPARE(f.rowTitles(), (QStringList{"[聊天记录]", "stranger"}));
        // Opening it on the desktop: a private chat in the content pane, the panel closed.
        desktop::openPanel(*f.rig.c, DesktopProfileInfo{DesktopPanelType::search, QStringLiteral("search")});
        // Row 0 is the section header, so the hit is row 1. The search panel was opened just
        // before, so that its closing can be seen.
        f.page->openRow(1);
        const auto info = f.rig.c->read(selectedChatInfoProvider)->value();
        QVERIFY(info);
        QCOMPARE(info->chatId, QStringLiteral("not-listed"));
        QCOMPARE(info->type, std::optional<ChatType>(ChatType::private_));
        QCOMPARE(info->jumpTo, std::optional<QString>(QStringLiteral("stranger")));
        QCOMPARE(f.rig.c->read(desktopProfileProvider)->value().type, DesktopPanelType::none);
        // Picked again: a new selection, so the open chat jumps to it again.
        f.page->openRow(1);
        const auto again = f.rig.c->read(selectedChatInfoProvider)->value();
        // The new value must compare unequal although chat and jump target are the same. An equal
        // value would not count as a new selection.
        QVERIFY(again && again != info);
        QCOMPARE(again->jumpTo, info->jumpTo);
        QCOMPARE(again->chatId, info->chatId);
    }

    // Built in English or Traditional Chinese, or switched to it with hits on
    // screen, the page shows no text of another language.
    void fixedTextsInTheLanguage_data() {
        test::addLanguageColumns();
        test::addLanguageRows();
    }
    void fixedTextsInTheLanguage() {
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        SearchRig f;
        // Live rows start in Simplified Chinese and switch later. The others are built in the
        // tested language from the start.
        f.openedIn = live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn;
        QVERIFY(f.start());
        QVERIFY(waitDb(localDatabase().messageModels().putAll(
                           {storedText("bob", f.bobChat, "Bob's boat", f.rig.sched->nowMs() - 1000)}))
                    .ok());
        // Collects the texts of three states, each of which shows different ones: a query without
        // hits, a query with hits, and an empty field.
        QStringList texts;
        f.type(QStringLiteral("zzzz"));
        if (live) f.setLanguage(shownIn);
        texts << f.fixedTexts();
        // Matches both the private chat's name and the stored "Bob's boat", so the chats and the
        // chat history header are on screen together.
        f.type(QStringLiteral("Bob"));
        QVERIFY(f.messagesAre({"bob"}));
        texts << f.fixedTexts();
        // The chat and the message hit under their headers, in the language.
        const i18n::AppLocalizations l(shownIn);
        QVERIFY(f.fixedTexts().contains(l.get(u"chats")));
        QVERIFY(f.fixedTexts().contains(l.get(u"chat_history")));
        f.type(QString());
        texts << f.fixedTexts();
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        // On failure the message lists the foreign texts, so the missing translation can be read
        // straight from the test output.
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
        f.setLanguage(i18n::AppLanguage::zhCN);
    }

    void chatsByPinyinAndClearing() {
        SearchRig f;
        QVERIFY(f.start());
        QCOMPARE(f.page->placeholderText(), QStringLiteral("搜索聊天、联系人和消息"));
        // The first letters of the pinyin for 周末徒步 (zhou mo tu bu), typed in capitals, so case
        // must not matter either.
        f.type(QStringLiteral("ZMTB"));
        QVERIFY(ChatListRig::waitUntil([&] {
            f.rig.settle();
            return !f.rowTitles().isEmpty();
        }));
        // No message has been stored yet, so the chats section stands alone.
        QCOMPARE(f.rowTitles(), (QStringList{"[聊天]", "周末徒步"}));
        f.page->openRow(1);
        const auto info = f.rig.c->read(selectedChatInfoProvider)->value();
        QVERIFY(info);
        QCOMPARE(info->type, std::optional<ChatType>(ChatType::group));
        QVERIFY(f.page->grab().save(artifactPath(QStringLiteral("local_search_chats"))));

        f.type(QStringLiteral("nothing like this"));
        f.rig.settle();
        QCOMPARE(f.page->placeholderText(), QStringLiteral("无搜索结果"));

        // A query typed again after clearing searches the messages again.
        QVERIFY(waitDb(localDatabase().messageModels().putAll(
                           {storedText("h", f.bobChat, "weekend trip?", f.rig.sched->nowMs())}))
                    .ok());
        f.type(QStringLiteral("weekend"));
        QVERIFY(f.messagesAre({"h"}));
        f.page->searchField()->clearButton()->click();
        // Checked without waiting: the clear button has to empty the results at once. It also
        // means the wait after retyping the same query can only be met by a new search, not by the
        // old hit.
        QVERIFY(f.page->messageResults().isEmpty());
        f.type(QStringLiteral("weekend"));
        QVERIFY(f.messagesAre({"h"}));
        QVERIFY(f.page->grab().save(artifactPath(QStringLiteral("local_search_messages"))));
    }
};

LIRUNE_TEST_MAIN(SearchPageTest)
#include "search_page_test.moc"
