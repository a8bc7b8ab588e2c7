// The moment detail page against the test backend: exactly the first 20
// comments, likes inside and outside the feed, sending comments, the menu
// (own moments, a hide that closes the page, a report that fails and keeps
// it), a page closed while its requests are out, and screenshots.
#include "core/services/api/api_client.h"
#include "features/moments/pages/moment_image_pager.h"
#include "features/moments/pages/moment_detail_page.h"
#include "features/moments/widgets/moment_media_view.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/widgets/comment_list_view.h"
#include "features/moments/widgets/glass_popup_menu.h"
#include "features/moments/widgets/moment_report_dialog.h"
#include "features/moments/widgets/moment_stats_row.h"
#include "moments_ui_rig.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

using namespace lirune;

// Drives real detail pages with simulated mouse and key events and checks both what the widgets
// show and how many requests reached the test server. A typical test posts a moment, reads it back
// with fetch(), opens a page on that copy and then waits for a page or feed state to change.
// Whether loadFeed() ran first decides which path a like takes, because the feed's notifier and
// the page each keep their own state. Delays and failures have to be scripted before the action
// that sends the request. Animations move when the rig's scheduler is advanced, while network
// answers are awaited with waitUntil().
class MomentDetailTest : public QObject, test::MomentsUiCase {
    Q_OBJECT

    // The moment as the server sends it (as the search and notification pages hold it).
    Moment fetch(const QString &id) {
        // Blocks until the request is finished and dereferences its data, so the detail request
        // has to succeed. The result is a snapshot: likes and comments added on the server
        // afterwards are not in it, so tests set those up first.
        auto client = ui().rig.c->read(apiClientProvider);
        const auto r = QCoro::waitFor(client->get(QStringLiteral("/moment/%1/detail").arg(id)));
        return Moment::fromJson(*r.data);
    }
    // Returns the page now on top of the navigator, or null if that is not a detail page. The
    // navigator owns it, so tests that outlive a pop hold it in a QPointer.
    MomentDetailPage *open(const Moment &m, bool showComments = false) {
        (void)MomentNavigation::openDetail(ui().nav, m, showComments);
        ui().settle();
        return ui().top<MomentDetailPage>();
    }
    // Call it after posting, so that the new moments are in the loaded feed, and before open()
    // when a test needs the in-feed behaviour.
    void loadFeed() {
        QCoro::waitFor(ui().feed()->initialize());
        ui().settle();
    }
    QAbstractButton *sendButton() { return ui().find<QAbstractButton>(QStringLiteral("sendButton")); }
    // The like item is an area inside the stats row and not a widget of its own, so the click goes
    // to the row at the centre of that item's rectangle.
    void tapLike(MomentDetailPage *page) {
        MomentStatsRow *row = page->statsRow();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->itemRect(MomentStatsRow::like).center());
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    // QtTest runs this before each test function and each data row, so no feed, page or scripted
    // state held by the previous UI carries over into the next row.
    void init() { QVERIFY(startUi()); }
    void cleanup() { _ui.reset(); }

    // 25 comments: 20 tiles and 20 in the heading, while the counts show 25.
    void firstTwentyComments() {
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("很多评论"));
        // The comments are added before fetch(), so the snapshot's own count is already 25. The
        // last one added is number 24, which the page is expected to list first.
        for (int i = 0; i < 25; ++i) server().commentOnMoment(id, ui().rig.carol.id, QStringLiteral("评论 %1").arg(i));
        // Holds the list back for 300 ms; without the delay the answer could arrive before the
        // loading state is checked.
        server().delayNext("GET", QStringLiteral("/moment/%1/comments").arg(id), 300);
        MomentDetailPage *page = open(fetch(id));
        QVERIFY(page->isLoadingComments());
        QVERIFY(ui().find<QWidget>(QStringLiteral("commentsLoading"))->isVisible());
        QVERIFY(ui().waitUntil([&] { return !page->isLoadingComments(); }));
        QCOMPARE(page->comments().size(), 20);
        QCOMPARE(page->commentList()->comments().size(), 20);
        // The badge counts the comments loaded, here 20, while the stats row shows the moment's
        // own count of 25.
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("commentBadge"))->text(), QStringLiteral("20"));
        QCOMPARE(page->statsRow()->itemText(MomentStatsRow::comment), QStringLiteral("25"));
        QCOMPARE(page->comments().first().content, QStringLiteral("评论 24"));
        // One request only: the page does not go on to ask for the other five comments.
        QCOMPARE(server().requestCount(QStringLiteral("/moment/%1/comments").arg(id), "GET"), 1);
    }

    // No comments (or a list that failed): the empty view.
    void noComments_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("none") << false;
        QTest::newRow("failed") << true;
    }
    void noComments() {
        QFETCH(bool, fails);
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("安静"));
        server().commentOnMoment(id, ui().rig.carol.id, QStringLiteral("有一条"));
        // Clearing happens before fetch(), so the snapshot's count is 0 in this row. In the other
        // row the stored comment stays, and just the list request fails, not the detail request
        // made by fetch().
        if (!fails) server().backend().moments.find(id)->comments.clear();
        else server().failNext("GET", QStringLiteral("/moment/%1/comments").arg(id), 500);
        MomentDetailPage *page = open(fetch(id));
        QVERIFY(ui().waitUntil([&] { return !page->isLoadingComments(); }));
        QVERIFY(ui().find<QWidget>(QStringLiteral("commentsEmpty"))->isVisible());
        QVERIFY(!page->commentList()->isVisible());
        // The count is the moment's own: the list that failed still has one.
        QCOMPARE(page->statsRow()->itemText(MomentStatsRow::comment), fails ? QStringLiteral("1") : QStringLiteral("评论"));
    }

    // Outside the feed a like waits for the server and changes nothing when
    // refused; inside the feed it flips at once, the heart shows even when
    // the server then refuses, and the row follows the feed back.
    void likes_data() {
        QTest::addColumn<bool>("inFeed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("outside, accepted") << false << false;
        QTest::newRow("outside, refused") << false << true;
        QTest::newRow("inside, accepted") << true << false;
        QTest::newRow("inside, refused") << true << true;
    }
    void likes() {
        QFETCH(bool, inFeed);
        QFETCH(bool, refused);
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("点赞"));
        // Carol's like makes the count start at 1, so an accepted like reads 2 and a refused one
        // reads 1, both distinct from an item with no likes.
        server().likeMoment(id, ui().rig.carol.id);
        if (inFeed) loadFeed();
        MomentDetailPage *page = open(fetch(id));
        const QString path = QStringLiteral("/moment/%1/like").arg(id);
        testserver::RouteScript slow;
        slow.method = "POST";
        slow.path = path;
        // The 200 ms delay leaves time to check the state between the tap and the answer, which is
        // where the two paths differ.
        slow.delayMs = 200;
        if (refused) {
            // The refusal comes with HTTP status 200 and a non-zero code in the body, so it must
            // be recognised from the body and not from the status.
            slow.status = 200;
            slow.body = QByteArray(R"({"code":9,"message":"x","data":null})");
        }
        server().script(slow);
        tapLike(page);
        QCOMPARE(HapticFeedback::count(HapticFeedback::selectionClick), 1);
        if (inFeed) {
            QVERIFY(page->statsRow()->values().liked); // at once
            QCOMPARE(page->statsRow()->itemText(MomentStatsRow::like), QStringLiteral("2"));
            QVERIFY(page->likeAnimationValue().has_value());
        } else {
            QVERIFY(!page->statsRow()->values().liked); // waits
            QVERIFY(page->isLiking() && !page->statsRow()->isLikeEnabled());
            tapLike(page); // ignored while liking
        }
        // A like in the feed is tracked by the feed and one outside it by the page, so waiting for
        // both flags to clear covers either path.
        QVERIFY(ui().waitUntil([&] { return !ui().feed()->isLikeInFlight(id) && !page->isLiking(); }));
        // Still one request, which shows that the second tap in the outside rows sent nothing.
        QCOMPARE(server().requestCount(path, "POST"), 1);
        const bool liked = !refused;
        QCOMPARE(page->statsRow()->values().liked, liked);
        QCOMPARE(page->statsRow()->itemText(MomentStatsRow::like), liked ? QStringLiteral("2") : QStringLiteral("1"));
        // False in just one of the four rows, outside and refused: there the heart waits for an
        // acceptance that does not come. Inside the feed it began at the tap and a refusal does
        // not cancel it.
        QCOMPARE(page->likeAnimationValue().has_value(), inFeed || liked);
        // The heart runs on the rig's scheduler, so advancing it by 800 ends the animation without
        // a real wait.
        ui().rig.sched->advance(800);
        QVERIFY(!page->likeAnimationValue());
        // Liking a moment the feed does not hold must not add it to the feed.
        if (!inFeed) QVERIFY(ui().feed()->state().moments.isEmpty());
    }

    // Blanks are sent, an empty field is not, two quick taps send once; a
    // sent comment goes on top; a failed one comes back into the field.
    void sending() {
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("来评论"));
        // The feed must hold the moment, because the test later dereferences state().find(id) to
        // read its comment count.
        loadFeed();
        MomentDetailPage *page = open(fetch(id));
        QVERIFY(ui().waitUntil([&] { return !page->isLoadingComments(); }));
        const QString path = QStringLiteral("/moment/%1/comment").arg(id);
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        ui().settle();
        QCOMPARE(server().requestCount(path, "POST"), 0);

        page->commentField()->setText(QStringLiteral("   "));
        // Keeps the first comment in flight while the second click arrives, so the two really
        // overlap.
        server().delayNext("POST", path, 200);
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        QVERIFY(page->isSending());
        // The field is emptied when sending starts, not when the answer comes; that is why a
        // failure has to put the text back.
        QVERIFY(page->commentField()->text().isEmpty());
        // One pulse in total: neither the earlier tap on the empty field nor the second quick tap
        // gave one.
        QCOMPARE(HapticFeedback::count(HapticFeedback::mediumImpact), 1);
        QVERIFY(ui().waitUntil([&] { return !page->isSending(); }));
        QCOMPARE(server().requestCount(path, "POST"), 1);
        QCOMPARE(page->comments().size(), 1);
        QCOMPARE(page->comments().first().content, QStringLiteral("   "));
        // The feed's copy of the moment is updated along with the page's list and its stats row.
        QCOMPARE(ui().feed()->state().find(id)->commentCount, 1);
        QCOMPARE(page->statsRow()->itemText(MomentStatsRow::comment), QStringLiteral("1"));

        page->commentField()->setText(QStringLiteral("第二条"));
        server().failNext("POST", path, 500);
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        QVERIFY(ui().waitUntil([&] { return !page->isSending(); }));
        QCOMPARE(page->commentField()->text(), QStringLiteral("第二条"));
        QCOMPARE(ui().messageBar(), QStringLiteral("评论失败，请重试"));
        QCOMPARE(page->comments().size(), 1);
        // Enter does not send.
        QTest::keyClick(page->commentField(), Qt::Key_Return);
        ui().settle();
        QCOMPARE(server().requestCount(path, "POST"), 2);
    }

    // Emoji go in at the selection, or at the end; the panel closes on a tap
    // into the field.
    void emojiInsertion() {
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("表情"));
        MomentDetailPage *page = open(fetch(id));
        QLineEdit *field = page->commentField();
        field->setText(QStringLiteral("好看"));
        // Selects the first character, which the emoji then replaces: 好看 becomes 😀看.
        field->setSelection(0, 1);
        page->insertEmoji(QStringLiteral("😀"));
        QCOMPARE(field->text(), QStringLiteral("😀看"));
        // Positions count UTF-16 units and this emoji takes two, so the cursor right after it is
        // at 2, not 1.
        QCOMPARE(field->cursorPosition(), 2);
        field->deselect();
        field->setCursorPosition(int(field->text().size()));
        page->insertEmoji(QStringLiteral("👍"));
        QCOMPARE(field->text(), QStringLiteral("😀看👍"));
        QTest::mouseClick(ui().find<QAbstractButton>(QStringLiteral("emojiToggle")), Qt::LeftButton);
        QVERIFY(page->isEmojiPanelOpen());
        // The open flag is set at the click, but the area reaches its full height only once the
        // scheduler has run the animation.
        ui().rig.sched->advance(300);
        QCOMPARE(ui().find<QWidget>(QStringLiteral("emojiPanelArea"))->height(), MomentDetailPage::kEmojiPanelHeight);
        // A press without a release: the panel must close already on the press.
        QTest::mousePress(field, Qt::LeftButton);
        QVERIFY(!page->isEmojiPanelOpen());
    }

    // A tapped picture opens the moment image pager on that picture, with
    // all the moment's pictures to page through.
    void picturesOpenTheViewer() {
        const QString first = ui().picture();
        const QString second = ui().picture();
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("两张"), {first, second});
        MomentDetailPage *page = open(fetch(id));
        auto *media = page->findChild<MomentMediaView *>(QStringLiteral("momentMediaView"));
        QVERIFY(media);
        QCOMPARE(media->mode(), MomentMediaView::Mode::grid);
        // Cells count from 0, so this is the second picture: index 1 in the viewer and "2 / 2" in
        // its text.
        QTest::mouseClick(media, Qt::LeftButton, {}, media->cellRect(1).center());
        ui().settle();
        auto *viewer = dynamic_cast<MomentImagePager *>(ui().find(QStringLiteral("momentImagePager")));
        QVERIFY(viewer);
        QCOMPARE(viewer->form(), MomentImagePager::Form::preview);
        // The moment holds server paths; the viewer gets them as full URLs, in the same order.
        QCOMPARE(viewer->urls(), (QStringList{server().origin() + first, server().origin() + second}));
        QCOMPARE(viewer->currentIndex(), 1);
        QCOMPARE(viewer->positionText(), QStringLiteral("2 / 2"));
    }

    void showCommentsFocusesTheField() {
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("聚焦"));
        MomentDetailPage *page = open(fetch(id), true);
        ui().settle();
        // Asking the root for its focus widget works even when the window is not the active one,
        // unlike the application-wide focus widget.
        QCOMPARE(ui().root->focusWidget(), page->commentField());
    }

    // The same menu as the feed's: own moments offer private and delete;
    // a hide that succeeds closes the page; a report that fails keeps it.
    void menu() {
        const QString mine = ui().post(ui().rig.alice.id, QStringLiteral("我的"));
        const QString bobs = ui().post(ui().rig.bob.id, QStringLiteral("Bob 的"));
        loadFeed();
        // Opens the menu with a press alone, then advances the scheduler before looking the menu
        // up by name.
        auto openMenu = [&](MomentDetailPage *page) {
            QWidget *more = page->findChild<QWidget *>(QStringLiteral("moreButton"));
            QTest::mousePress(more, Qt::LeftButton, {}, more->rect().center());
            ui().rig.sched->advance(200);
            ui().settle();
            return ui().find<GlassPopupMenu>(QStringLiteral("momentPopupMenu"));
        };
        // Finds the row by its action, not its position, since own and other people's moments have
        // different rows. Without a match nothing is clicked, and the caller's next check fails.
        auto pick = [&](GlassPopupMenu *menu, const QString &action) {
            for (int i = 0; i < menu->rows().size(); ++i)
                if (menu->rows()[i].action == action) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(i).center());
            ui().rig.sched->advance(200);
            ui().settle();
        };
        MomentDetailPage *own = open(fetch(mine));
        GlassPopupMenu *m = openMenu(own);
        QVERIFY(m);
        QCOMPARE(m->rows().size(), 2);
        pick(m, QStringLiteral("private"));
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("已设为私密"); }));
        QVERIFY(ui().waitUntil([&] { return ui().top<MomentDetailPage>() == nullptr; })); // closed after success

        // The bar still holds the last message, and the later wait for a non-empty bar would end
        // at once on it.
        ui::MessageBar::clear(ui().root.get());
        // A QPointer turns null when the page is destroyed, which lets the end of the test tell a
        // closed page from an open one.
        QPointer<MomentDetailPage> other = open(fetch(bobs));
        m = openMenu(other);
        QCOMPARE(m->rows().size(), 3);
        pick(m, QStringLiteral("report"));
        // Picking "report" only opens the dialog; the request goes out when an option is tapped,
        // so scripting the failure here is still in time. It is used up by the report, leaving the
        // later hide to succeed.
        server().failNext("POST", QStringLiteral("/moment/%1/block").arg(bobs), 500);
        auto *dialog = ui().find<MomentReportDialog>(QStringLiteral("momentReportDialog"));
        QVERIFY(dialog);
        for (auto *row : dialog->findChildren<QAbstractButton *>(QStringLiteral("reportOption")))
            if (row->text() == QStringLiteral("其他")) QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(ui().waitUntil([&] { return !ui().messageBar().isEmpty(); }));
        QCOMPARE(ui().messageBar(), QStringLiteral("操作失败"));
        QVERIFY(other && ui().top<MomentDetailPage>() == other); // stays open
        QVERIFY(ui().feed()->state().find(bobs));

        ui::MessageBar::clear(ui().root.get());
        // Uses the same page again, which also shows that its menu still works after the failed
        // report.
        pick(openMenu(other), QStringLiteral("hide"));
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("已屏蔽该动态"); }));
        QVERIFY(ui().waitUntil([&] { return !other; }));
        QVERIFY(!ui().feed()->state().find(bobs));
    }

    // A page popped while its comments, its like and its comment are out:
    // the answers change the feed and nothing on the gone page.
    void pageClosedWhileRequestsAreOut() {
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("慢"));
        const QString outside = ui().post(ui().rig.carol.id, QStringLiteral("不在列表"));
        loadFeed();
        for (const QString &m : {id, outside}) {
            // With 300 ms on each answer, the pages can be popped while the requests are still
            // out.
            server().delayNext("GET", QStringLiteral("/moment/%1/comments").arg(m), 300);
            server().delayNext("POST", QStringLiteral("/moment/%1/like").arg(m), 300);
            server().delayNext("POST", QStringLiteral("/moment/%1/comment").arg(m), 300);
        }
        QPointer<MomentDetailPage> inFeed = open(fetch(id));
        inFeed->commentField()->setText(QStringLiteral("走了"));
        QTest::mouseClick(sendButton(), Qt::LeftButton);
        tapLike(inFeed);
        ui().nav->pop();
        ui().settle();
        QPointer<MomentDetailPage> notInFeed = open(fetch(outside));
        // Both moments were loaded into the feed. Removing this one after its page is open sends
        // its like down the outside path, where the page and not the feed is waiting for the
        // answer.
        ui().feed()->removeMomentLocally(outside);
        tapLike(notInFeed);
        ui().nav->pop();
        ui().settle();
        QVERIFY(ui().waitUntil([&] { return !inFeed && !notInFeed; }));
        // The pages are gone, so the outcome is read from the server's request count and the feed.
        // The moment behind id is never removed here, so find(id) can be dereferenced.
        QVERIFY(ui().waitUntil([&] {
            return server().requestCount(QStringLiteral("/moment/%1/like").arg(outside), "POST") == 1 &&
                   !ui().feed()->isLikeInFlight(outside) && !ui().feed()->isLikeInFlight(id) &&
                   ui().feed()->state().find(id)->commentCount == 1;
        }));
        QVERIFY(ui().feed()->state().find(id)->isLiked);
    }

    void screenshots() {
        // Four pictures of differing shapes, tags, a like and comments fill the sections of the
        // page for the picture.
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("周末去了山里，空气真好。走了三个小时，看到了好多没见过的植物 🌿"),
                                     {ui().picture(), ui().picture(1000, 800), ui().picture(800, 1000), ui().picture()},
                                     2, 1, {QStringLiteral("徒步"), QStringLiteral("周末")});
        server().likeMoment(id, ui().rig.carol.id);
        server().commentOnMoment(id, ui().rig.carol.id, QStringLiteral("好美！下次带上我"));
        server().commentOnMoment(id, ui().rig.alice.id, QStringLiteral("哪座山？"));
        MomentDetailPage *page = open(fetch(id));
        QVERIFY(ui().waitUntil([&] { return !page->isLoadingComments(); }));
        // The condition is never true, so this simply keeps events running for the full 1500 ms;
        // the result is ignored on purpose.
        ui().waitUntil([&] { return false; }, 1500); // pictures arrive
        const QString light = ui().screenshot(QStringLiteral("moment_detail_light"));
        ui().useTheme(true);
        // The dark picture is taken from a newly opened page, so page is assigned again and the
        // popped one is not used any more.
        ui().nav->pop();
        ui().settle();
        page = open(fetch(id));
        QVERIFY(ui().waitUntil([&] { return !page->isLoadingComments(); }));
        ui().waitUntil([&] { return false; }, 500);
        const QString dark = ui().screenshot(QStringLiteral("moment_detail_dark"));
        // Checks only that both files were written; their content is not compared with anything.
        QVERIFY(QFile::exists(light) && QFile::exists(dark));
    }
};

// The moc include after this line is needed because a class with Q_OBJECT is defined in this
// source file; without it the class's meta-object code would be missing at link time.
LIRUNE_TEST_MAIN(MomentDetailTest)
#include "moment_detail_test.moc"
