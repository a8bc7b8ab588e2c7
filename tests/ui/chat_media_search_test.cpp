// A chat's media lists (paging, texts, taps), the in-chat message search
// (quiet time, rows from the wire item, stale answers) and the profile
// image viewer's drag to close.
#include "core/json/json.h"
#include "shared/widgets/image_preview_page.h"
#include "features/profile/pages/group_profile_page.h"
#include "features/profile/pages/media_list_page.h"
#include "features/profile/pages/search_messages_page.h"
#include "features/profile/utils/media_list_texts.h"
#include "features/profile/widgets/profile_cell.h"
#include "moments_ui_rig.h"
#include "server/domain.h"
#include "test_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>

using namespace lirune;

// Drives chat pages and the image viewer against a test server and checks what they show, what
// they send and what lands on the clipboard. Each test gets its own rig: init builds and starts
// it, the helpers reach the server and scheduler through it, and cleanup destroys it. Network
// answers are awaited by polling with waitUntil, while quiet times pass only when a test advances
// the rig's scheduler. Server data and planned failures or delays must be in place before the page
// sends the request they are meant for.
class ChatMediaSearchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::MomentsUi> _ui;
    // Valid only between init and cleanup; outside them _ui is null and these three accessors
    // would dereference it.
    test::MomentsUi &ui() { return *_ui; }
    testserver::TestServer &server() { return _ui->server(); }
    test::ChatListRig &rig() { return _ui->rig; }

    QString group() {
        return server().createGroup(rig().alice.id, {rig().bob.id, rig().carol.id}, QStringLiteral("摄影组"));
    }
    // True once count requests have reached the path and none recorded there still has status 0,
    // which stands for not answered yet. It looks at every request on the path, so a delayed
    // earlier one holds it back too. If the requests never arrive, the && skips the second wait.
    bool answered(const QString &path, int count) {
        return server().waitForRequests(path, count) && ui().waitUntil([&] {
                   for (const auto &r : server().requests(path))
                       if (r.status == 0) return false;
                   return true;
               });
    }

private Q_SLOTS:
    void initTestCase() {
        test::hookQtMessages();
        test::openLocalDatabase();
    }
    // Qt Test calls this before each test function and each data row, so the four viewerDrag rows
    // get four separate rigs.
    void init() {
        _ui = std::make_unique<test::MomentsUi>();
        QVERIFY(ui().start({600, 900}));
    }
    // Runs after a failed check as well, so no pages or server state leak into the next test.
    void cleanup() { _ui.reset(); }

    void shortTexts() {
        QCOMPARE(mediaListUrls(QStringLiteral("a https://x.cn/1 b http://y.cn/2?q=1\nhttps://z")),
                 (QStringList{"https://x.cn/1", "http://y.cn/2?q=1", "https://z"}));
        QVERIFY(mediaListUrls(QStringLiteral("no address here HTTP://X")).isEmpty());
        // Full-width and no-break spaces end an address as any blank does.
        QCOMPARE(mediaListUrls(QStringLiteral("看 https://x.cn/1\u3000好看 https://y.cn/2\u00A0和")),
                 (QStringList{"https://x.cn/1", "https://y.cn/2"}));
        QCOMPARE(mediaFileKind(QStringLiteral("Report.PDF")), MediaFileKind::pdf);
        // Only the part after the last dot decides: "gz" has no kind of its own here, so the file
        // is generic although "tar" precedes it.
        QCOMPARE(mediaFileKind(QStringLiteral("backup.tar.gz")), MediaFileKind::generic);
        // A name without a dot is taken whole as the extension.
        QCOMPARE(mediaFileKind(QStringLiteral("zip")), MediaFileKind::archive);
        // A fixed "now" keeps the expected texts independent of the day the test runs.
        const Timestamp now = Timestamp::fromDateTime(QDateTime(QDate(2026, 6, 1), QTime(18, 0)));
        const auto at = [](int y, int m, int d, int h, int min) {
            return Timestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min)));
        };
        // Three cases against 2026-06-01: the same day gives the time, the same year gives month
        // and day, another year gives the full date.
        QCOMPARE(mediaListDate(at(2026, 6, 1, 9, 5), now), QStringLiteral("09:05"));
        QCOMPARE(mediaListDate(at(2026, 3, 14, 9, 5), now), QStringLiteral("03-14"));
        QCOMPARE(mediaListDate(at(2023, 3, 14, 9, 5), now), QStringLiteral("2023-03-14"));
        // Search rows differ from media rows within the year: they keep the time after the date.
        // For another year both show the date alone.
        QCOMPARE(SearchMessagesPage::formatDate(at(2026, 3, 14, 9, 5), now), QStringLiteral("03-14 09:05"));
        QCOMPARE(SearchMessagesPage::formatDate(at(2023, 3, 14, 9, 5), now), QStringLiteral("2023-03-14"));
    }

    // 25 pictures: the first page holds 20 and a trailing indicator; scrolling
    // to the end asks for page 2, after which nothing more is asked. The
    // profile shows the count the server gives.
    void mediaPagingAndCounts() {
        const QString id = group();
        for (int i = 0; i < 25; ++i)
            server().addMessage(id, rig().bob.id, 2, Json{{"url", ui().picture(64, 64).toStdString()}});
        auto *profile = new GroupProfilePage(id, QStringLiteral("摄影组"), std::nullopt, false);
        ui().nav->push(profile, ui::PageKind::slide);
        // A cell that is missing, or whose trailing widget is not a CountTrailing, counts as "not
        // yet", so polling goes on until the server's count is shown.
        QVERIFY(ui().waitUntil([&] {
            auto *cell = ui().find<ProfileCell>(QStringLiteral("profileMediaCell_media"));
            auto *count = cell ? dynamic_cast<CountTrailing *>(cell->trailing()) : nullptr;
            return count && count->text() == QStringLiteral("25");
        }));
        profile->showMediaList(QStringLiteral("photos_and_videos"), QStringLiteral("media"));
        ui().settle();
        auto *page = ui().top<MediaListPage>();
        QVERIFY(page);
        QVERIFY(ui().waitUntil([&] { return !page->isLoading() && page->items().size() == 20; }));
        QVERIFY(page->hasMore());
        ui().screenshot(QStringLiteral("media_list_grid"));
        QScrollBar *bar = page->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        // Remembers which row sits near the top before page 2 is waited for; the same pixel must
        // still hit that row once five more items are in.
        const int topRow = page->list()->rowAt(QPoint(10, 10));
        QVERIFY(ui().waitUntil([&] { return !page->isLoading() && page->items().size() == 25; }));
        QVERIFY(!page->hasMore());
        ui().settle();
        // The next page comes in under the rows in view.
        QVERIFY(bar->value() > 0);
        QCOMPARE(page->list()->rowAt(QPoint(10, 10)), topRow);
        QCOMPARE(page->page(), 2);
        // A second scroll to the end tries to provoke a third request; with hasMore false none may
        // go out.
        bar->setValue(bar->maximum());
        ui().settle();
        const auto requests = server().requests(QStringLiteral("/message/media"));
        // This also guards the indexing below: QCOMPARE leaves the test on a mismatch, so
        // requests[1] is only read when it exists.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(requests[1].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    }

    // A first page that fails leaves the empty state; link rows copy their
    // address, file rows their file's address.
    void emptyStateAndTaps() {
        const QString id = group();
        // The failure is in the body's code, while the HTTP status stays 200, so the page has to
        // read the envelope to notice it. It is queued before the page exists so that the first
        // load meets it.
        server().failNext("GET", QStringLiteral("/message/media"), 200,
                          QByteArray(R"({"code":500,"message":"服务器错误","data":null})"));
        auto *empty = new MediaListPage(id, QStringLiteral("links"), QStringLiteral("link"));
        ui().nav->push(empty, ui::PageKind::slide);
        QVERIFY(ui().waitUntil([&] { return !empty->isLoading(); }));
        QCOMPARE(empty->emptyText(), QStringLiteral("暂无链接"));
        // Two addresses in one message still make one row, as the size check below shows. The
        // planned failure was used up by the first page, so this new page loads normally.
        server().addMessage(id, rig().bob.id, QStringLiteral("看 https://a.example/x 和 https://b.example/y"));
        auto *links = new MediaListPage(id, QStringLiteral("links"), QStringLiteral("link"));
        ui().nav->push(links, ui::PageKind::slide);
        QVERIFY(ui().waitUntil([&] { return !links->isLoading() && links->items().size() == 1; }));
        links->openUrl(QStringLiteral("https://b.example/y"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://b.example/y"));
        QCOMPARE(ui().messageBar(), QStringLiteral("链接已复制"));
        ui().screenshot(QStringLiteral("media_list_links"));
        rig().sched->advance(3000); // the bar goes, so the next one shows
        server().addMessage(id, rig().bob.id, 5,
                            Json{{"file", {{"url", "/uploads/r.pdf"}, {"name", "Report.PDF"}, {"size", 1536}}}});
        auto *files = new MediaListPage(id, QStringLiteral("files"), QStringLiteral("file"));
        ui().nav->push(files, ui::PageKind::slide);
        QVERIFY(ui().waitUntil([&] { return !files->isLoading() && files->items().size() == 1; }));
        files->downloadFile(files->items().first());
        // Only the ending is compared, because the message holds a relative path and the copied
        // text may have a base address in front.
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("/uploads/r.pdf")));
        QCOMPARE(ui().messageBar(), QStringLiteral("文件链接已复制"));
        ui().screenshot(QStringLiteral("media_list_files"));
    }

    // Typing within the quiet time sends one request for the whole text; an
    // answer for an older text changes nothing; rows read the wire item.
    void groupSearch() {
        const QString id = group();
        // The texts are chosen so that "hel" and "he" match both messages and "hello" only the
        // first; the result count then tells which answer is on screen.
        server().addMessage(id, rig().bob.id, QStringLiteral("hello world"));
        server().addMessage(id, rig().carol.id, QStringLiteral("help me"));
        auto *page = new SearchMessagesPage(SearchMessagesPage::Form::group, id, QStringLiteral("摄影组"));
        ui().nav->push(page, ui::PageKind::slide);
        ui().settle();
        QCOMPARE(page->hint(), QStringLiteral("在 摄影组 中搜索"));
        QCOMPARE(page->emptyText(), QStringLiteral("输入关键词搜索消息"));
        // The scheduler does not move between the two edits, so "h" never gets its quiet time and
        // only "hel" is sent.
        page->field()->setText(QStringLiteral("h"));
        page->field()->setText(QStringLiteral("hel"));
        rig().sched->advance(SearchMessagesPage::kQuietMs);
        QVERIFY(answered(QStringLiteral("/chat/{chatId}/search"), 1));
        QCOMPARE(server().lastRequest(QStringLiteral("/chat/{chatId}/search"))->query.queryItemValue(QStringLiteral("keyword")),
                 QStringLiteral("hel"));
        QVERIFY(ui().waitUntil([&] { return page->results().size() == 2; }));
        // The next text's answer comes first; the late one for the earlier text is dropped.
        server().delayNext("GET", QStringLiteral("/chat/{chatId}/search"), 400);
        page->field()->setText(QStringLiteral("he"));
        rig().sched->advance(SearchMessagesPage::kQuietMs);
        // Waits for arrival only, not for the answer: "he" must still be pending on the server
        // when "hello" is typed.
        QVERIFY(server().waitForRequests(QStringLiteral("/chat/{chatId}/search"), 2));
        page->field()->setText(QStringLiteral("hello"));
        rig().sched->advance(SearchMessagesPage::kQuietMs);
        // All three requests must be answered here, including the delayed "he", so the stale
        // answer really has been sent before the final check.
        QVERIFY(answered(QStringLiteral("/chat/{chatId}/search"), 3));
        QVERIFY(ui().waitUntil([&] { return page->results().size() == 1 && !page->isSearching(); }));
        // Gives the late answer time to reach the page. Had it been accepted, the two matches for
        // "he" would replace the single one for "hello".
        ui().settle();
        QCOMPARE(page->results().size(), 1);
        const SearchMessageItem &hit = page->results().first();
        QCOMPARE(hit.text(), QStringLiteral("hello world"));
        // Compared as an optional, so a missing sender name fails just like a wrong one.
        QCOMPARE(hit.senderName, std::optional<QString>(QStringLiteral("Bob")));
        ui().screenshot(QStringLiteral("search_messages_group"));
        page->tapRow(0); // inert
        QCOMPARE(ui().nav->topPage(), page);
        page->field()->setText(QStringLiteral("zzz"));
        rig().sched->advance(SearchMessagesPage::kQuietMs);
        QVERIFY(answered(QStringLiteral("/chat/{chatId}/search"), 4));
        QVERIFY(ui().waitUntil([&] { return page->emptyText() == QStringLiteral("未找到相关消息"); }));
        // Taken before clearing, so the later comparison shows that an empty field sends nothing
        // even after a full quiet time, and that the prompt replaces the "not found" text.
        const int sent = server().requestCount(QStringLiteral("/chat/{chatId}/search"));
        page->field()->clear();
        rig().sched->advance(SearchMessagesPage::kQuietMs);
        ui().settle();
        QCOMPARE(server().requestCount(QStringLiteral("/chat/{chatId}/search")), sent);
        QCOMPARE(page->emptyText(), QStringLiteral("输入关键词搜索消息"));
    }

    // The user form finds the private chat first and searches at once.
    void userSearch() {
        const QString chat = server().createPrivateChat(rig().alice.id, rig().bob.id);
        server().addMessage(chat, rig().bob.id, QStringLiteral("周末见"));
        auto *page = new SearchMessagesPage(SearchMessagesPage::Form::user, rig().bob.uuid, QStringLiteral("Bob"));
        ui().nav->push(page, ui::PageKind::slide);
        QCOMPARE(page->hint(), QStringLiteral("在与 Bob 的对话中搜索"));
        // The page is given Bob's uuid, not a chat id, so chatId stays unset until the lookup
        // answers. The test types only after that.
        QVERIFY(ui().waitUntil([&] { return page->chatId() == std::optional<QString>(chat); }));
        page->field()->setText(QStringLiteral("周末"));
        // The scheduler is not advanced here, unlike in groupSearch; the result must come without
        // any quiet time.
        QVERIFY(ui().waitUntil([&] { return page->results().size() == 1; }));
        QCOMPARE(page->results().first().text(), QStringLiteral("周末见"));
    }

    // Drag to close: 100 px snaps back, 101 closes, whatever the speed;
    // 150 px shows the picture at 0.7 over half-black.
    void viewerDrag_data() {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("closes");
        // The limit is on distance in either direction and is exclusive: 100 stays open even at
        // speed 5000, 101 closes even at speed 0.
        QTest::newRow("100 fast") << 100.0 << 5000.0 << false;
        QTest::newRow("-100 fast") << -100.0 << -5000.0 << false;
        QTest::newRow("101 still") << 101.0 << 0.0 << true;
        QTest::newRow("-101 still") << -101.0 << 0.0 << true;
    }
    void viewerDrag() {
        QFETCH(double, distance);
        QFETCH(double, speed);
        QFETCH(bool, closes);
        // No picture needs to load from this address; the checks read only the drag state.
        ImagePreviewPage *viewer = ImagePreviewPage::openProfileImage(ui().root.get(), QStringLiteral("https://127.0.0.1:1/none.jpg"));
        QVERIFY(viewer);
        viewer->onVerticalDragStart();
        viewer->onVerticalDragUpdate(150);
        QCOMPARE(viewer->pictureScale(), 0.7);
        QCOMPARE(viewer->backgroundOpacity(), 0.5);
        // Updates are steps, not positions, so this brings the total from 150 to the row's
        // distance: -50 for 100, -251 for -101. The end is therefore judged by the final offset,
        // not by the farthest point reached.
        viewer->onVerticalDragUpdate(distance - 150);
        viewer->onVerticalDragEnd(speed);
        QCOMPARE(viewer->isClosing(), closes);
        if (!closes) {
            // Read straight after the drag ends with no time advanced, so offset, scale and
            // background must be back at their resting values at once.
            QCOMPARE(viewer->dragOffset(), 0.0);
            QCOMPARE(viewer->pictureScale(), 1.0);
            QCOMPARE(viewer->backgroundOpacity(), 1.0);
            viewer->close();
        }
    }
};

// The .moc include has to follow because a Q_OBJECT class is defined in a source file here, not in
// a header.
LIRUNE_TEST_MAIN(ChatMediaSearchTest)
#include "chat_media_search_test.moc"
