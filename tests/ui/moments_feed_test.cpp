// The moments feed page against the test backend: the first load and the
// footer, paging near the end, the like burst and one-card repaints, the
// card menu (own moments, hiding, reports that wait for their request,
// deleting offline), the notification dot, a page closed while its requests
// are out, and screenshots in both themes.
#include "core/i18n/language_notifier.h"
#include "core/services/storage/preferences.h"
#include "core/ui/pull_to_refresh.h"
#include "features/moments/pages/moment_detail_page.h"
#include "features/moments/pages/moment_feed_view.h"
#include "features/moments/pages/moments_page.h"
#include "features/moments/widgets/glass_popup_menu.h"
#include "features/moments/widgets/moment_report_dialog.h"
#include "moments_ui_rig.h"
#include "shared/desktop/desktop_selection.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

using namespace lirune;

class MomentsFeedTest : public QObject, test::MomentsUiCase {
    Q_OBJECT
    int listRequests() { return server().requestCount(QStringLiteral("/moment/list"), "GET"); }

    // The feed as a page of its own on the navigator (as on its route).
    MomentsPage *openFeed() {
        (void)ui().nav->push(new MomentsPage(false), ui::PageKind::slide);
        ui().settle();
        return ui().top<MomentsPage>();
    }
    void closeFeed() {
        ui().nav->pop();
        ui().settle();
    }
    MomentFeedView *view() { return ui().top<MomentsPage>()->feedView(); }
    int indexOf(const QString &id) {
        for (int i = 0; i < view()->cardCount(); ++i)
            if (view()->cardId(i) == id) return i;
        return -1;
    }
    // Presses a card long (the menu opens at the press) and picks an action.
    GlassPopupMenu *openMenu(const QString &id) {
        const int i = indexOf(id);
        if (i < 0) return nullptr;
        const QPoint at = view()->cardRect(i).center();
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, at);
        ui().rig.sched->advance(MomentFeedView::kLongPressMs);
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, at);
        ui().rig.sched->advance(200); // the menu has grown in
        ui().settle();
        return ui().find<GlassPopupMenu>(QStringLiteral("momentPopupMenu"));
    }
    void pick(GlassPopupMenu *menu, const QString &action) {
        QVERIFY(menu);
        for (int i = 0; i < menu->rows().size(); ++i)
            if (menu->rows()[i].action == action) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(i).center());
        ui().rig.sched->advance(200); // the menu goes, a dialog grows in
        ui().settle();
    }
    void pickReason(const QString &reason) {
        auto *dialog = ui().find<MomentReportDialog>(QStringLiteral("momentReportDialog"));
        QVERIFY(dialog);
        for (auto *row : dialog->findChildren<QAbstractButton *>(QStringLiteral("reportOption")))
            if (row->text() == reason) QTest::mouseClick(row, Qt::LeftButton);
        ui().settle();
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void init() {
        QVERIFY(startUi());
        server().addContact(ui().rig.bob.id, ui().rig.alice.id);
    }
    void cleanup() { _ui.reset(); }

    // Shown while signed in, the page loads the feed once; cards follow the
    // server's order, and the footer tells when everything is there. An empty
    // feed shows the empty state and no footer.
    void firstLoadAndFooter_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("footer");
        QTest::newRow("empty") << 0 << "";
        QTest::newRow("three") << 3 << "— 已加载全部动态 —";
        QTest::newRow("a full page") << 20 << "";
    }
    void firstLoadAndFooter() {
        QFETCH(int, count);
        for (int i = 0; i < count; ++i) ui().post(ui().rig.bob.id, QStringLiteral("动态 %1").arg(i));
        MomentsPage *page = openFeed();
        QVERIFY(page);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("momentsTitle"))->text(), QStringLiteral("广场"));
        QVERIFY(ui().waitUntil([&] { return ui().feed()->state().isInitialized; }));
        QCOMPARE(view()->cardCount(), count);
        QCOMPARE(view()->isShowingEmptyState(), count == 0);
        QTEST(view()->footerText(), "footer");
        QVERIFY(ui().waitUntil([&] { return server().requestCount(QStringLiteral("/moment/topics/hot"), "GET") == 1; }));
        QCOMPARE(listRequests(), 1);
        // The feed outlives the page: a page made again shows it at once and loads nothing
        // (but counts the notifications again).
        QVERIFY(ui().waitUntil([&] { return server().requestCount(QStringLiteral("/moment/my/received-likes"), "GET") == 1; }));
        closeFeed();
        openFeed();
        QCOMPARE(view()->cardCount(), count);
        QVERIFY(ui().waitUntil([&] { return server().requestCount(QStringLiteral("/moment/my/comments"), "GET") == 2; }));
        QCOMPARE(listRequests(), 1);
    }

    // Many scroll events near the end ask for one next page, and a short
    // last page ends the paging.
    void pagingNearTheEnd() {
        for (int i = 0; i < 45; ++i) ui().post(ui().rig.bob.id, QStringLiteral("第 %1 条").arg(i));
        openFeed();
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 20; }));
        server().delayNext("GET", QStringLiteral("/moment/list"), 200);
        QScrollBar *bar = view()->verticalScrollBar();
        for (int step = 0; step < 10; ++step) bar->setValue(bar->maximum() - step * 10);
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 40; }));
        QCOMPARE(listRequests(), 2);
        for (int step = 0; step < 10; ++step) bar->setValue(bar->maximum() - step * 10);
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 45; }));
        QCOMPARE(view()->footerText(), QStringLiteral("— 已加载全部动态 —"));
        for (int step = 0; step < 10; ++step) bar->setValue(bar->maximum() - step);
        ui().settle();
        QCOMPARE(listRequests(), 3);
        // Appended pages keep the cards above where they were.
        QCOMPARE(server().lastRequest(QStringLiteral("/moment/list"), "GET")->queryValue("page"), QStringLiteral("3"));
    }

    // Liking an unliked card shows the burst for 800 ms, even when the server
    // refuses; a liked heart unlikes without one. A like repaints its card
    // only: the grid is not laid out again.
    void likeBurst_data() {
        QTest::addColumn<bool>("liked");
        QTest::addColumn<bool>("refused");
        QTest::newRow("like") << false << false;
        QTest::newRow("like refused") << false << true;
        QTest::newRow("unlike") << true << false;
    }
    void likeBurst() {
        QFETCH(bool, liked);
        QFETCH(bool, refused);
        const QString other = ui().post(ui().rig.bob.id, QStringLiteral("另一条"));
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("点个赞"));
        if (liked) server().likeMoment(id, ui().rig.alice.id);
        openFeed();
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 2; }));
        const QString path = QStringLiteral("/moment/%1/%2").arg(id, liked ? "unlike" : "like");
        if (refused) server().failNext("POST", path, 200, QByteArray(R"({"code":3,"message":"x","data":null})"));
        const int passes = view()->layoutPasses();
        const QRect otherRect = view()->cardRect(indexOf(other));
        view()->tapLike(indexOf(id));
        QCOMPARE(view()->burstValue(id).has_value(), !liked);
        QCOMPARE(ui().feed()->state().find(id)->isLiked, !liked); // at once
        QCOMPARE(HapticFeedback::count(HapticFeedback::selectionClick), 1);
        QVERIFY(ui().waitUntil([&] { return !ui().feed()->isLikeInFlight(id); }));
        QCOMPARE(ui().feed()->state().find(id)->isLiked, refused ? liked : !liked);
        QCOMPARE(view()->burstValue(id).has_value(), !liked);
        ui().rig.sched->advance(400);
        if (!liked) QCOMPARE(*view()->burstValue(id), 1.0);
        ui().rig.sched->advance(400);
        QVERIFY(!view()->burstValue(id));
        QCOMPARE(view()->layoutPasses(), passes);
        QCOMPARE(view()->cardRect(indexOf(other)), otherRect);
    }

    // The menu of one's own moment offers making it private and deleting it;
    // another's offers hiding, blocking and reporting. Hiding takes the card
    // away after the server agreed and says so.
    void cardMenu() {
        const QString mine = ui().post(ui().rig.alice.id, QStringLiteral("我的"));
        const QString bobs = ui().post(ui().rig.bob.id, QStringLiteral("Bob 的"));
        openFeed();
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 2; }));
        GlassPopupMenu *menu = openMenu(mine);
        QVERIFY(menu);
        QCOMPARE(HapticFeedback::count(HapticFeedback::mediumImpact), 1);
        QCOMPARE(menu->rows().size(), 2);
        QCOMPARE(menu->rows()[0].text, QStringLiteral("设为私密"));
        pick(menu, QStringLiteral("private"));
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("已设为私密"); }));
        QCOMPARE(ui().feed()->state().find(mine)->visibility, MomentVisibility::private_);

        ui::MessageBar::clear(ui().root.get());
        menu = openMenu(bobs);
        QVERIFY(menu);
        QCOMPARE(menu->rows().size(), 3);
        server().delayNext("POST", QStringLiteral("/moment/%1/block").arg(bobs), 200);
        pick(menu, QStringLiteral("hide"));
        QCOMPARE(view()->cardCount(), 2); // waits for the server
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("已屏蔽该动态"); }));
        QCOMPARE(view()->cardCount(), 1);
        QCOMPARE(view()->cardId(0), mine);
    }

    // A report waits for its request: thanks and the card gone on success;
    // "操作失败" and the card kept on failure.
    void reportWaitsForItsRequest_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cardsLeft");
        QTest::newRow("accepted") << 0 << "举报已提交，感谢您的反馈" << 0;
        QTest::newRow("refused") << 200 << "操作失败" << 1;
        QTest::newRow("server error") << 500 << "操作失败" << 1;
    }
    void reportWaitsForItsRequest() {
        QFETCH(int, status);
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("可疑内容"));
        openFeed();
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 1; }));
        GlassPopupMenu *menu = openMenu(id);
        QVERIFY(menu);
        pick(menu, QStringLiteral("report"));
        testserver::RouteScript slow;
        slow.method = "POST";
        slow.path = QStringLiteral("/moment/%1/block").arg(id);
        slow.delayMs = 200;
        slow.status = status;
        if (status == 200) slow.body = QByteArray(R"({"code":40,"message":"频率过高","data":null})");
        server().script(slow);
        pickReason(QStringLiteral("诈骗信息"));
        QVERIFY(ui().messageBar().isEmpty()); // no thanks before the answer
        QVERIFY(ui().waitUntil([&] { return !ui().messageBar().isEmpty(); }));
        QTEST(ui().messageBar(), "message");
        QTEST(view()->cardCount(), "cardsLeft");
        QCOMPARE(server().requestCount(QStringLiteral("/moment/%1/block").arg(id), "POST"), 1);
        QVERIFY(!server().lastRequest(QStringLiteral("/moment/%1/block").arg(id), "POST")->body.contains("诈骗"));
    }

    // Deleting while the server cannot be reached says "删除失败" and keeps
    // the card; a declined confirmation sends nothing.
    void deleteOffline() {
        const QString mine = ui().post(ui().rig.alice.id, QStringLiteral("删我"));
        openFeed();
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 1; }));
        pick(openMenu(mine), QStringLiteral("delete"));
        QTest::mouseClick(ui().find<QPushButton>(QStringLiteral("cancelButton")), Qt::LeftButton);
        ui().settle();
        QCOMPARE(server().requestCount(QStringLiteral("/moment/") + mine, "DELETE"), 0);

        pick(openMenu(mine), QStringLiteral("delete"));
        server().dropNext("DELETE", QStringLiteral("/moment/") + mine, -1);
        QTest::mouseClick(ui().find<QPushButton>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QVERIFY(ui().waitUntil([&] {
            ui().rig.sched->advance(250); // the client's retries wait on the clock
            return !ui().messageBar().isEmpty();
        }, 20000));
        QCOMPARE(ui().messageBar(), QStringLiteral("删除失败"));
        QCOMPARE(view()->cardCount(), 1);
    }

    // Pulling the list down at its top (a drag, or the wheel turned up)
    // refreshes it; the indicator spins until the first page is replaced. A
    // short pull springs back and sends nothing.
    void pullToRefresh() {
        ui().post(ui().rig.bob.id, QStringLiteral("旧的"));
        openFeed();
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 1; }));
        ui().post(ui().rig.carol.id, QStringLiteral("新的"));
        QWidget *vp = view()->viewport();
        const QPoint from(200, 150);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(0, 60));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(0, 60));
        ui().settle();
        QCOMPARE(listRequests(), 1);

        server().delayNext("GET", QStringLiteral("/moment/list"), 200);
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, from + QPoint(0, 100));
        QTest::mouseMove(vp, from + QPoint(0, 200));
        QCOMPARE(view()->pullToRefresh().progress(), 1.0);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, from + QPoint(0, 200));
        QVERIFY(view()->pullToRefresh().isRefreshing());
        QCOMPARE(HapticFeedback::count(HapticFeedback::mediumImpact), 1);
        QVERIFY(ui().waitUntil([&] { return !view()->pullToRefresh().isRefreshing(); }));
        QCOMPARE(listRequests(), 2);
        QCOMPARE(view()->cardCount(), 2);

        for (int i = 0; i < 5; ++i) { // four notches up at the top pull far enough
            QWheelEvent wheel(QPointF(200, 300), vp->mapToGlobal(QPointF(200, 300)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(vp, &wheel);
        }
        QVERIFY(ui().waitUntil([&] { return listRequests() == 3 && !view()->pullToRefresh().isRefreshing(); }));
    }

    // The title follows the language; the feed is not loaded again.
    void languageSwitch() {
        MomentsPage *page = openFeed();
        QVERIFY(ui().waitUntil([&] { return ui().feed()->state().isInitialized; }));
        auto *title = page->findChild<QLabel *>(QStringLiteral("momentsTitle"));
        QCoro::waitFor(ui().rig.c->read(i18n::languageProvider)->setLanguage(i18n::AppLanguage::en));
        QCOMPARE(title->text(), QStringLiteral("Square"));
        QCoro::waitFor(ui().rig.c->read(i18n::languageProvider)->setLanguage(i18n::AppLanguage::zhTW));
        QCOMPARE(title->text(), QStringLiteral("廣場"));
        QCoro::waitFor(ui().rig.c->read(i18n::languageProvider)->setLanguage(i18n::AppLanguage::zhCN));
        QCOMPARE(listRequests(), 1);
    }

    // The dot: every received comment and like without a stored mark; a tap
    // on the bell hides it and stores the time; closing the notifications
    // page counts again, so a comment that came meanwhile shows it.
    void notificationDot() {
        // One clock for the marks and the items' times: the server's follows the app's.
        server().store().advance(ui().rig.sched->nowMs() - server().store().nowMs());
        const QString mine = ui().post(ui().rig.alice.id, QStringLiteral("求评论"));
        for (int i = 0; i < 3; ++i) server().commentOnMoment(mine, ui().rig.bob.id, QStringLiteral("评论 %1").arg(i));
        server().likeMoment(mine, ui().rig.bob.id);
        server().likeMoment(mine, ui().rig.carol.id);
        MomentsPage *page = openFeed();
        QWidget *dot = page->findChild<QWidget *>(QStringLiteral("notificationDot"));
        QVERIFY(ui().waitUntil([&] { return page->notificationCount() == 5; }));
        QVERIFY(dot->isVisible());

        ui().rig.sched->advance(60000);
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("notificationsButton")), Qt::LeftButton);
        ui().settle();
        QVERIFY(!dot->isVisible());
        QCOMPARE(Preferences::instance().getInt(QStringLiteral("moment_notification_last_read")),
                 std::optional<qint64>(ui().rig.sched->nowMs()));
        QCOMPARE(ui().nav->depth(), 3); // the notifications page on top of the feed

        server().store().advance(120000); // the next comment is later than the mark
        server().commentOnMoment(mine, ui().rig.carol.id, QStringLiteral("新评论"));
        const int asked = server().requestCount(QStringLiteral("/moment/my/comments"), "GET");
        ui().nav->pop();
        QVERIFY(ui().waitUntil([&] { return server().requestCount(QStringLiteral("/moment/my/comments"), "GET") > asked; }));
        QVERIFY(ui().waitUntil([&] { return page->notificationCount() == 1; }));
        QVERIFY(dot->isVisible());
    }

    // A page that goes away while its loads are out: the answers still reach
    // the feed (which outlives the page) and nothing touches the page.
    void pageClosedWhileRequestsAreOut() {
        for (int i = 0; i < 3; ++i) ui().post(ui().rig.bob.id, QStringLiteral("慢 %1").arg(i));
        server().delayNext("GET", QStringLiteral("/moment/list"), 300);
        server().delayNext("GET", QStringLiteral("/moment/my/comments"), 300);
        QPointer<MomentsPage> page = openFeed();
        QVERIFY(ui().waitUntil([&] { return listRequests() == 1; }));
        closeFeed();
        QVERIFY(ui().waitUntil([&] { return !page; }));
        QVERIFY(ui().waitUntil([&] { return ui().feed()->state().isInitialized; }));
        QCOMPARE(ui().feed()->state().moments.size(), 3);
        QVERIFY(ui().waitUntil([&] { return server().requestCount(QStringLiteral("/moment/my/received-likes"), "GET") == 1; }));
    }

    // In the desktop home the feed fills the moments tab's sidebar, and its
    // cards, bell, publish and search buttons open the right-hand panel; a
    // hide that succeeds in the detail panel empties the panel and leaves
    // the rest of the window as it was.
    void desktopPanels() {
        const QString id = ui().post(ui().rig.bob.id, QStringLiteral("桌面"));
        ui().root->resize(1200, 800);
        desktop::switchTab(*ui().rig.c, kTabSquare);
        ui().settle();
        auto *page = ui().root->findChild<MomentsPage *>(QStringLiteral("momentsPage"));
        QVERIFY(page && page->isDesktop());
        MomentFeedView *feed = page->feedView();
        QVERIFY(ui().waitUntil([&] { return feed->cardCount() == 1; }));
        const auto panel = [&] { return ui().rig.c->read(desktopProfileProvider)->value(); };

        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("publishButton")), Qt::LeftButton);
        QCOMPARE(panel().type, DesktopPanelType::momentPublish);
        QCOMPARE(panel().id, QStringLiteral("publish"));
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("searchButton")), Qt::LeftButton);
        QCOMPARE(panel().type, DesktopPanelType::momentSearch);
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("notificationsButton")), Qt::LeftButton);
        QCOMPARE(panel().type, DesktopPanelType::momentNotifications);
        QCOMPARE(panel().id, QStringLiteral("notifications"));
        QVERIFY(Preferences::instance().getInt(QStringLiteral("moment_notification_last_read")).has_value());
        QCOMPARE(ui().nav->depth(), 1); // nothing pushed

        const QPoint at = feed->cardRect(0).center();
        QTest::mouseClick(feed->viewport(), Qt::LeftButton, {}, at);
        ui().settle();
        QCOMPARE(panel().type, DesktopPanelType::momentDetail);
        QCOMPARE(panel().id, id);
        QVERIFY(panel().moment && panel().moment->id == id);
        auto *detail = ui().root->findChild<MomentDetailPage *>(QStringLiteral("momentDetailPage"));
        QVERIFY(detail);

        QWidget *more = detail->findChild<QWidget *>(QStringLiteral("moreButton"));
        QTest::mousePress(more, Qt::LeftButton, {}, more->rect().center());
        ui().rig.sched->advance(200);
        ui().settle();
        pick(ui().find<GlassPopupMenu>(QStringLiteral("momentPopupMenu")), QStringLiteral("hide"));
        QVERIFY(ui().waitUntil([&] { return panel().type == DesktopPanelType::none; }));
        QCOMPARE(ui().messageBar(), QStringLiteral("已屏蔽该动态"));
        QVERIFY(ui().waitUntil([&] { return !ui().root->findChild<MomentDetailPage *>(QStringLiteral("momentDetailPage")); }));
        QCOMPARE(ui().rig.c->read(desktopNavIndexProvider)->value(), int(kTabSquare));
        QCOMPARE(feed->cardCount(), 0);
        QCOMPARE(ui().nav->depth(), 1);
    }

    // Screenshots of the feed with pictures, videos and text, light and dark.
    void screenshots() {
        ui().post(ui().rig.carol.id, QStringLiteral("城市骑行 25 公里打卡，风有点大"), {}, 1, 1, {QStringLiteral("运动")});
        ui().post(ui().rig.bob.id, QStringLiteral("周末去了山里，空气真好"), {ui().picture(), ui().picture(), ui().picture()});
        ui().post(ui().rig.carol.id, QStringLiteral("新买的登山杖到了"), {ui().picture(1000, 1000)});
        ui().post(ui().rig.bob.id, QStringLiteral("雨后的傍晚"), {QStringLiteral("/uploads/clip.mp4")}, 3, 1, {},
                  ui().picture(720, 1280));
        ui().post(ui().rig.alice.id, QString(), {ui().picture()});
        const QString liked = ui().post(ui().rig.bob.id, QStringLiteral("第一次自己做饭，居然没翻车。番茄炒蛋 + 青椒肉丝，明天继续挑战红烧肉"));
        for (qint64 u : {ui().rig.bob.id, ui().rig.carol.id, ui().rig.alice.id}) server().likeMoment(liked, u);
        MomentsPage *page = openFeed();
        QVERIFY(ui().waitUntil([&] { return view()->cardCount() == 6; }));
        ui().rig.sched->advance(1000); // fades end
        QVERIFY(ui().waitUntil([&] {
            ui().rig.sched->advance(200);
            return view()->bufferedCards() >= 5;
        }, 10000));
        const QString light = ui().screenshot(QStringLiteral("moments_feed_light"));
        ui().useTheme(true);
        QVERIFY(page->feedView()->isDark());
        const QString dark = ui().screenshot(QStringLiteral("moments_feed_dark"));
        QVERIFY(QImage(light).pixelColor(5, 300) != QImage(dark).pixelColor(5, 300));
    }
};

LIRUNE_TEST_MAIN(MomentsFeedTest)
#include "moments_feed_test.moc"
