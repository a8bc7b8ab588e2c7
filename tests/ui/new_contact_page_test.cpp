/*
 * Runs the new contact page's user search against the test server, from typed text through the
 * wait and the request to the hits or message shown. UserSearchRig puts the page in a window on
 * top of the chat list rig, and tests queue server answers before they trigger a search. Two
 * clocks are in play: the wait after typing follows the rig's fake scheduler, while requests and
 * delayed answers take real time and are awaited with answered(). Calling search() directly skips
 * the wait.
 */
#include "../integration/chat_list_rig.h"
#include "core/ui/virtual_list.h"
#include "features/contacts/pages/new_contact_page.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/search_input.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QLineEdit>
#include <QTest>

using namespace lirune;
using namespace lirune::test;

namespace {

// Gives two hits, a user whose nickname is the given name and then a group, hence the result
// counts of 2 in the tests. The name goes into the JSON unescaped, so it must not contain quotes
// or backslashes.
QByteArray searchAnswer(const QString &name) {
    return QStringLiteral("{\"code\":0,\"message\":\"ok\",\"data\":{\"list\":[{\"id\":\"7\",\"nickname\":\"%1\","
                          "\"username\":\"bob\",\"bio\":\"hello\"},{\"id\":\"g1\",\"name\":\"Group\",\"type\":\"group\","
                          "\"member_count\":3}]}}")
        .arg(name)
        .toUtf8();
}

struct UserSearchRig {
    ChatListRig rig;
    std::unique_ptr<QWidget> window;
    // The window owns the page as its child; the QPointer only watches it and turns null when the
    // window is destroyed.
    QPointer<NewContactPage> page;

    bool start() {
        if (!rig.start()) return false;
        AppContainer::setCurrent(rig.c.get());
        window = std::make_unique<QWidget>();
        window->resize(420, 640);
        page = new NewContactPage(*rig.c, true, window.get());
        page->resize(420, 640);
        window->show();
        rig.settle();
        return true;
    }
    // The order matters: the window and its page go first, then leftover work is run while the
    // container is still current, and only then is the container cleared.
    ~UserSearchRig() {
        window.reset();
        rig.settle();
        AppContainer::setCurrent(nullptr);
    }
    // Queues one answer for the search route. Tests that queue several rely on them being used in
    // the order they were added, one for each request.
    void answerWith(const QByteArray &body, int delayMs = 0) {
        testserver::RouteScript s;
        s.method = "GET";
        s.path = QStringLiteral("/user/search-all");
        s.status = 200;
        s.body = body;
        s.delayMs = delayMs;
        rig.server().script(s);
    }
    // Replaces the whole text in one change, so typing "b", "bo", "bob" means three calls and
    // three text changes.
    void type(const QString &text) { page->searchField()->field()->setText(text); }
    int requests() { return rig.requests(QStringLiteral("/user/search-all")); }
    // Gives each request as keyword/type in the order of the server's log, for example "bob/all".
    QStringList keywords() {
        QStringList out;
        for (const auto &r : rig.server().requests(QStringLiteral("/user/search-all")))
            out << r.query.queryItemValue(QStringLiteral("keyword")) + u'/' + r.query.queryItemValue(QStringLiteral("type"));
        return out;
    }
    // Every search request answered and the answers applied.
    bool answered(int count) {
        // The count must match exactly, so one request too many makes the wait fail instead of
        // passing. A status of 0 marks a request not answered yet. The page is asked last because
        // the server has answered before the page has applied the result.
        return ChatListRig::waitUntil([&] {
            rig.settle();
            const auto log = rig.server().requests(QStringLiteral("/user/search-all"));
            if (log.size() != count) return false;
            for (const auto &r : log)
                if (r.status == 0) return false;
            return !page->isSearching();
        });
    }
};

} // namespace

class NewContactPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { hookQtMessages(); }

    void typedTextSearchesAfterTheWait_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("keywords");
        QTest::newRow("at sign dropped") << QStringList{"@bob"} << QStringList{"bob/all"};
        QTest::newRow("last text only") << QStringList{"b", "bo", "bob"} << QStringList{"bob/all"};
        // Each change waits on its own: back to "b" within the wait searches "b" twice
        // (the REST client sends one GET for the two while the first is on its way).
        QTest::newRow("back to the first text") << QStringList{"b", "bo", "b"} << QStringList{"b/all"};
    }
    void typedTextSearchesAfterTheWait() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, keywords);
        UserSearchRig f;
        QVERIFY(f.start());
        // Two answers are queued because the last row searches twice, though every row expects
        // just one request in the log.
        f.answerWith(searchAnswer(QStringLiteral("Bob")));
        f.answerWith(searchAnswer(QStringLiteral("Bob")));
        QCOMPARE(f.page->bodyTexts().first(), QStringLiteral("搜索用户开始聊天"));
        for (const QString &t : typed) {
            f.type(t);
            // Three texts take 300 ms of fake time. In the "b", "bo", "b" row the zero requests
            // checked next also mean that the first wait is still running by then.
            f.rig.sched->advance(100);
        }
        // Right after typing, before the wait ends: the empty answer.
        QCOMPARE(f.requests(), 0);
        QCOMPARE(f.page->bodyTexts(), (QStringList{"未找到用户", "尝试其他关键词"}));
        // A full wait from here is enough for the last text too, since 100 ms of its own wait have
        // already passed.
        f.rig.sched->advance(NewContactPage::kDebounceMs);
        QVERIFY(f.answered(int(keywords.size())));
        QCOMPARE(f.keywords(), keywords);
        QCOMPARE(f.page->results().size(), 2);
        QCOMPARE(f.page->results()[0].name, QStringLiteral("Bob"));
        QVERIFY(f.page->list()->isVisible());
        // The list and the body texts exclude each other: once hits are shown, no message is left.
        QVERIFY(f.page->bodyTexts().isEmpty());
        QVERIFY(f.page->grab().save(artifactPath(QStringLiteral("user_search_results"))));
    }

    void blankTextsSendNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("blanks") << QStringLiteral("   ");
        QTest::newRow("at sign") << QStringLiteral("@");
        QTest::newRow("at sign in blanks") << QStringLiteral(" @ ");
    }
    // Blanks and the at sign are dropped before searching, so " @ " leaves no keyword. Neither the
    // end of the wait nor a direct search may then send a request, and the page shows the empty
    // answer instead of the introduction.
    void blankTextsSendNothing() {
        QFETCH(QString, text);
        UserSearchRig f;
        QVERIFY(f.start());
        f.type(text);
        f.rig.sched->advance(NewContactPage::kDebounceMs);
        f.page->search(text); // Enter
        f.rig.settle();
        QCOMPARE(f.requests(), 0);
        QVERIFY(!f.page->isSearching());
        QCOMPARE(f.page->bodyTexts(), (QStringList{"未找到用户", "尝试其他关键词"}));
    }

    // The first two rows show the server's own message: one has a non-zero code, the other has
    // code 0 but no data. The last two have a list that can't be read, a count sent as the string
    // "3" and a bare number as an element, and give the page's general failure text.
    void failedSearchesShowTheirText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << QByteArray("{\"code\":1001,\"message\":\"关键词太短\",\"data\":null}")
                                 << QStringLiteral("关键词太短");
        QTest::newRow("no data") << QByteArray("{\"code\":0,\"message\":\"没有数据\"}") << QStringLiteral("没有数据");
        QTest::newRow("wrong kind of count")
            << QByteArray("{\"code\":0,\"message\":\"ok\",\"data\":{\"list\":[{\"id\":\"7\",\"member_count\":\"3\"}]}}")
            << QStringLiteral("搜索失败，请重试");
        QTest::newRow("element not an object")
            << QByteArray("{\"code\":0,\"message\":\"ok\",\"data\":{\"list\":[7]}}") << QStringLiteral("搜索失败，请重试");
    }
    void failedSearchesShowTheirText() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        UserSearchRig f;
        QVERIFY(f.start());
        // A good search comes first so that there are hits to hide when the second one fails.
        f.answerWith(searchAnswer(QStringLiteral("Old")));
        f.answerWith(body);
        f.type(QStringLiteral("old"));
        // Searches directly while the wait started by type() is still pending. The fake clock
        // isn't advanced in this test, so that wait adds no request and the counts stay at 1, 2
        // and 3.
        f.page->search(f.page->searchField()->text());
        QVERIFY(f.answered(1));
        QCOMPARE(f.page->results().size(), 2);
        f.type(QStringLiteral("bob"));
        f.page->search(f.page->searchField()->text());
        QVERIFY(f.answered(2));
        QCOMPARE(f.page->error(), std::optional<QString>(text));
        QCOMPARE(f.page->bodyTexts(), QStringList{text});
        QVERIFY(!f.page->list()->isVisible()); // the old hits stay behind the error
        // The next search clears the error at once.
        f.answerWith(searchAnswer(QStringLiteral("Bob")));
        f.page->search(QStringLiteral("bob"));
        // Checked before the answer is awaited: starting a search clears the error, not its
        // success.
        QCOMPARE(f.page->error(), std::nullopt);
        QVERIFY(f.answered(3));
        QCOMPARE(f.page->results()[0].name, QStringLiteral("Bob"));
    }

    void staleAnswerIsDropped() {
        UserSearchRig f;
        QVERIFY(f.start());
        // The first answer is held back for 300 ms so that the second search overtakes it.
        f.answerWith(searchAnswer(QStringLiteral("Slow")), 300);
        f.answerWith(searchAnswer(QStringLiteral("Fast")));
        // Empties the log so that the message awaited below can only come from this test.
        clearLog();
        f.type(QStringLiteral("ab"));
        f.page->search(QStringLiteral("ab"));
        // The first request must have reached the server before the second search starts.
        // Otherwise the two could arrive in the other order and "abc" would be given the slow
        // answer.
        QVERIFY(ChatListRig::waitUntil([&] { return f.requests() == 1; }));
        f.type(QStringLiteral("abc"));
        f.page->search(QStringLiteral("abc"));
        QVERIFY(f.answered(2));
        // The page may stop searching as soon as the fast answer is in, so the log line is what
        // proves that the slow one arrived and was turned away. Only then does finding "Fast" mean
        // anything.
        QVERIFY(ChatListRig::waitUntil([&] {
            f.rig.settle();
            return logContains(QStringLiteral("[NewContact] Dropped the answer of an older search"));
        }));
        QCOMPARE(f.keywords(), (QStringList{"ab/all", "abc/all"}));
        QCOMPARE(f.page->results()[0].name, QStringLiteral("Fast"));
        QVERIFY(!f.page->isSearching());

        // Clearing while a search is on its way: the introduction, no spinner left behind.
        f.answerWith(searchAnswer(QStringLiteral("Late")), 200);
        f.type(QStringLiteral("late"));
        f.page->search(QStringLiteral("late"));
        QVERIFY(f.page->isSearching());
        f.page->searchField()->clearButton()->click();
        // The search ends with the click itself, while the answer is still being held back for 200
        // ms.
        QVERIFY(!f.page->isSearching());
        // The third request is still answered by the server, after "ab" and "abc"; clearing the
        // field doesn't take it out of the log.
        QVERIFY(f.answered(3));
        QVERIFY(f.page->results().isEmpty());
        QCOMPARE(f.page->bodyTexts().first(), QStringLiteral("搜索用户开始聊天"));
    }

    void backArrowClosesThePanel() {
        UserSearchRig f;
        QVERIFY(f.start());
        // Opens the panel first, so that the none read at the end has to come from close(). The
        // check is on the shared panel state, not on the page widget.
        desktop::openPanel(*f.rig.c, DesktopProfileInfo{DesktopPanelType::searchUsers, QStringLiteral("search_users")});
        f.page->close();
        QCOMPARE(f.rig.c->read(desktopProfileProvider)->value().type, DesktopPanelType::none);
    }
};

LIRUNE_TEST_MAIN(NewContactPageTest)
#include "new_contact_page_test.moc"
