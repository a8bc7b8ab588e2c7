// The moment notifications page against the test backend: its three lists
// and their failures, every action followed by a reload, the unread count
// cleared on opening, the received list emptied locally and brought back,
// the desktop panel, a page closed while its requests are out, the tab bar
// that blurs the rows scrolled under it, screenshots.
#include "features/moments/pages/moment_detail_page.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/pages/moment_notifications_page.h"
#include "features/moments/utils/notification_items.h"
#include "features/moments/widgets/notification_list_rows.h"
#include "features/moments/widgets/notification_sheets.h"
#include "features/moments/widgets/notification_tab_bar.h"
#include "glass_probe.h"
#include "moments_ui_rig.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/icon_button.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>

using namespace lirune;

class MomentNotificationsTest : public QObject, test::MomentsUiCase {
    Q_OBJECT

    MomentNotificationsPage *open() {
        (void)MomentNavigation::openNotifications(ui().nav);
        ui().settle();
        return ui().top<MomentNotificationsPage>();
    }
    bool loaded(MomentNotificationsPage *page) {
        return ui().waitUntil([&] { return !page->isLoading(); });
    }
    int loads() const { return _ui->server().requestCount(QStringLiteral("/moment/my/received-likes"), "GET"); }
    // A click on row `row` of a tab at a point of the row (default: its centre).
    void tapRow(MomentNotificationsPage *page, MomentNotificationsPage::Tab tab, int row, std::optional<QPoint> at = {}) {
        page->setCurrentTab(tab);
        ui().settle();
        ui::VirtualListView *view = page->listView(tab);
        const QRect r = view->rowRect(row);
        QVERIFY(!r.isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at ? r.topLeft() + *at : r.center());
        ui().settle();
    }
    template <typename T = QWidget>
    T *modal(const QString &name) {
        return ui().root->findChild<T *>(name);
    }
    // Alice's moment with a picture, Bob's liked by alice, and on alice's
    // moment a comment, a like and a reply of others.
    struct World {
        QString own, liked;
    };
    World world() {
        World w;
        w.own = ui().post(ui().rig.alice.id, QStringLiteral("我的第一条动态"), {ui().picture()});
        w.liked = ui().post(ui().rig.bob.id, QStringLiteral("Bob 的动态"));
        server().likeMoment(w.liked, ui().rig.alice.id);
        server().commentOnMoment(w.own, ui().rig.bob.id, QStringLiteral("不错"));
        server().likeMoment(w.own, ui().rig.carol.id);
        const QString mine = server().commentOnMoment(w.liked, ui().rig.alice.id, QStringLiteral("我也去过"));
        server().commentOnMoment(w.liked, ui().rig.bob.id, QStringLiteral("下次一起"), mine);
        // The comment 3 h ago, the like 2 h ago, the reply 1 h ago.
        const qint64 hour = 3600LL * 1000 * 1000, now = server().store().nowUs();
        server().backend().moments.find(w.own)->comments.back().createdAtUs = now - 3 * hour;
        server().backend().moments.find(w.own)->likes.back().atUs = now - 2 * hour;
        server().backend().moments.find(w.liked)->comments.back().createdAtUs = now - hour;
        return w;
    }

    // The world's page loaded, on the received tab, with the clear dialog open.
    MomentNotificationsPage *openClearDialog() {
        world();
        MomentNotificationsPage *page = open();
        if (!page || !loaded(page)) return nullptr;
        page->setCurrentTab(MomentNotificationsPage::received);
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        ui().settle();
        return page;
    }

private Q_SLOTS:
    void initTestCase() { prepareProgram(); }
    void init() { QVERIFY(startUi()); }
    void cleanup() { _ui.reset(); }

    // Opening reads the four lists once, one after another, and resets the
    // feed's unread count; the received tab holds comments, replies and likes
    // newest first, each drawn with its own tile.
    void opensWithListsAndClearsUnreadCount() {
        (void)ui().feed(); // listening for moment pushes
        const World w = world();
        // The comment, the like and the reply reached alice as pushes.
        QVERIFY2(ui().waitUntil([&] { return ui().feed()->state().unreadCount == 3; }),
                 qPrintable(QString::number(ui().feed()->state().unreadCount)));
        MomentNotificationsPage *page = open();
        QVERIFY(page);
        QVERIFY(page->isLoading());
        QVERIFY(ui().find(QStringLiteral("notificationsLoading"))->isVisible());
        QVERIFY(loaded(page));
        QVERIFY2(ui().waitUntil([&] { return ui().feed()->state().unreadCount == 0; }),
                 qPrintable(QString::number(ui().feed()->state().unreadCount)));
        QCOMPARE(page->items(MomentNotificationsPage::myMoments).size(), 1);
        QCOMPARE(page->items(MomentNotificationsPage::myLikes).size(), 1);
        QCOMPARE(page->items(MomentNotificationsPage::received).size(), 3);
        QCOMPARE(server().lastRequest(QStringLiteral("/moment/my/comments"), "GET")->queryValue(QStringLiteral("type")),
                 QStringLiteral("all"));
        QStringList order;
        for (const auto &r : server().requests())
            if (r.apiPath.startsWith(QLatin1String("/moment/my/"))) order << r.apiPath.mid(11);
        QCOMPARE(order, (QStringList{QStringLiteral("moments"), QStringLiteral("likes"), QStringLiteral("comments"),
                                     QStringLiteral("received-likes")}));
        QStringList kinds;
        for (const Json &item : page->items(MomentNotificationsPage::received))
            kinds << QString::fromStdString(item.value("type", std::string()));
        QCOMPARE(kinds, (QStringList{QStringLiteral("received_reply"), QStringLiteral("like"),
                                     QStringLiteral("received_comment")}));
        QCOMPARE(page->rows(MomentNotificationsPage::received)->geometryOf(1).kind, NotificationTileGeometry::Kind::like);
        QVERIFY(page->showsClearButton());
        QCOMPARE(page->clearButton()->toolTip(), QStringLiteral("清除全部"));
        QVERIFY(page->clearButton()->isVisible());
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("notificationsTitle"))->text(), QStringLiteral("动态通知"));
        QCOMPARE(page->tabBar()->labels(),
                 (QStringList{QStringLiteral("我的动态"), QStringLiteral("我的点赞"), QStringLiteral("收到的")}));
        Q_UNUSED(w);
    }

    // Every action that changes or opens something reloads the lists after
    // it: making private or public, deleting (which also reloads the feed),
    // opening a moment and coming back, opening a received item (also one
    // without a moment id, which opens nothing).
    void reloadsAfterAction_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("make private") << "private";
        QTest::newRow("make public") << "public";
        QTest::newRow("delete") << "delete";
        QTest::newRow("open own moment") << "open";
        QTest::newRow("open received comment") << "received";
        QTest::newRow("received item without moment id") << "noMomentId";
    }
    void reloadsAfterAction() {
        QFETCH(QString, action);
        const World w = world();
        if (action == QLatin1String("public")) server().backend().moments.find(w.own)->spec.visibility = 4;
        if (action == QLatin1String("noMomentId"))
            server().failNext("GET", QStringLiteral("/moment/my/comments"), 200,
                              QByteArray(R"({"code":0,"message":"ok","data":{"list":[{"type":"received_comment",)"
                                         R"("user_name":"Bob","content":"孤儿","created_at":"2026-01-01T00:00:00Z"}]}})"));
        MomentNotificationsPage *page = open();
        QVERIFY(loaded(page));
        QCOMPARE(loads(), 1);
        const int feedLoads = server().requestCount(QStringLiteral("/moment/list"), "GET");
        using Tab = MomentNotificationsPage;

        if (action == QLatin1String("private") || action == QLatin1String("public")) {
            const bool wasPrivate = action == QLatin1String("public");
            const NotificationTileGeometry g = page->rows(Tab::myMoments)->geometryOf(0);
            QCOMPARE(g.privateBadge.isNull(), !wasPrivate);
            tapRow(page, Tab::myMoments, 0, g.more.center() + QPoint(NotificationListRows::kSide, NotificationListRows::kGap / 2));
            auto *row = modal<QWidget>(QStringLiteral("actionVisibility"));
            QVERIFY(row);
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            QVERIFY(ui().waitUntil([&] { return loads() == 2 && !page->isLoading(); }));
            const auto put = server().lastRequest(QStringLiteral("/moment/%1").arg(w.own), "PUT");
            QVERIFY(put);
            QCOMPARE(put->body, wasPrivate ? QByteArray(R"({"visibility":1})") : QByteArray(R"({"visibility":4})"));
            QCOMPARE(ui().messageBar(), wasPrivate ? QStringLiteral("已设为公开") : QStringLiteral("已设为私密"));
            QCOMPARE(page->rows(Tab::myMoments)->geometryOf(0).privateBadge.isNull(), wasPrivate);
            QCOMPARE(server().requestCount(QStringLiteral("/moment/list"), "GET"), feedLoads); // the feed is not touched
        } else if (action == QLatin1String("delete")) {
            (void)page->confirmDeleteMoment(w.own);
            ui().settle();
            auto *confirm = modal<QAbstractButton>(QStringLiteral("confirmButton"));
            QVERIFY(confirm);
            QCOMPARE(confirm->text(), QStringLiteral("删除"));
            QTest::mouseClick(confirm, Qt::LeftButton);
            QVERIFY(ui().waitUntil([&] { return loads() == 2 && !page->isLoading(); }));
            QCOMPARE(server().requestCount(QStringLiteral("/moment/%1").arg(w.own), "DELETE"), 1);
            QCOMPARE(ui().messageBar(), QStringLiteral("删除成功"));
            QVERIFY(page->items(Tab::myMoments).isEmpty());
            QVERIFY(page->showsEmpty(Tab::myMoments));
            QVERIFY(ui().waitUntil([&] { return server().requestCount(QStringLiteral("/moment/list"), "GET") == feedLoads + 1; }));
        } else if (action == QLatin1String("open")) {
            tapRow(page, Tab::myMoments, 0);
            auto *detail = ui().top<MomentDetailPage>();
            QVERIFY(detail);
            QCOMPARE(detail->moment().id, w.own);
            QCOMPARE(loads(), 1); // not while the detail page is open
            ui().nav->pop();
            QVERIFY(ui().waitUntil([&] { return loads() == 2 && !page->isLoading(); }));
        } else if (action == QLatin1String("received")) {
            const int index = [&] {
                const auto &items = page->items(Tab::received);
                for (int i = 0; i < items.size(); ++i)
                    if (items[i].value("type", std::string()) == "received_comment") return i;
                return -1;
            }();
            tapRow(page, Tab::received, index);
            QVERIFY(ui().waitUntil([&] { return ui().top<MomentDetailPage>() != nullptr; }));
            QCOMPARE(ui().top<MomentDetailPage>()->moment().id, w.own);
            QCOMPARE(server().requestCount(QStringLiteral("/moment/%1/detail").arg(w.own), "GET"), 1);
            QCOMPARE(loads(), 1);
            ui().nav->pop();
            QVERIFY(ui().waitUntil([&] { return loads() == 2 && !page->isLoading(); }));
        } else {
            QCOMPARE(page->items(Tab::received).size(), 2); // the scripted comment and carol's like
            const int before = int(server().requests().size());
            int orphan = -1;
            for (int i = 0; i < page->items(Tab::received).size(); ++i)
                if (!page->items(Tab::received)[i].contains("moment_id")) orphan = i;
            QVERIFY(orphan >= 0);
            tapRow(page, Tab::received, orphan);
            QVERIFY(ui().waitUntil([&] { return loads() == 2 && !page->isLoading(); }));
            QCOMPARE(ui().top<MomentNotificationsPage>(), page); // nothing opened
            for (qsizetype i = before; i < server().requests().size(); ++i)
                QVERIFY(!server().requests()[i].apiPath.endsWith(QLatin1String("/detail")));
        }
    }

    // "清除" empties the received list on this page only: no request, one
    // medium haptic, "暂无通知" and no clear button; a pull brings it back.
    void clearIsLocalAndRefreshRestores() {
        MomentNotificationsPage *page = openClearDialog();
        QVERIFY(page);
        QVERIFY(modal(QStringLiteral("clearNotificationsDialog")));
        QCOMPARE(modal<QLabel>(QStringLiteral("clearTitle"))->text(), QStringLiteral("清除全部通知"));
        QCOMPARE(modal<QLabel>(QStringLiteral("clearText"))->text(),
                 QStringLiteral("确定要清除所有收到的通知吗？\n此操作不可撤销。"));
        const int requests = int(server().requests().size());
        QTest::mouseClick(modal<QAbstractButton>(QStringLiteral("confirmButton")), Qt::LeftButton);
        ui().settle();
        QVERIFY(page->items(MomentNotificationsPage::received).isEmpty());
        QVERIFY(page->showsEmpty(MomentNotificationsPage::received));
        QVERIFY(!page->clearButton()->isVisible());
        QCOMPARE(HapticFeedback::count(HapticFeedback::mediumImpact), 1);
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("notificationsEmpty2"))->findChild<QLabel *>(QStringLiteral("emptyText"))->text(),
                 QStringLiteral("暂无通知"));
        // Nothing was written to the server (loads the page started before may still arrive).
        for (qsizetype i = requests; i < server().requests().size(); ++i)
            QCOMPARE(server().requests()[i].method, QByteArray("GET"));
        // Pull to refresh on the other tab's list (the received one is empty).
        page->setCurrentTab(MomentNotificationsPage::myMoments);
        ui().settle();
        QWidget *viewport = page->listView(MomentNotificationsPage::myMoments)->viewport();
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                              {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        }
        QVERIFY(ui().waitUntil([&] { return loads() == 2 && !page->isLoading(); }));
        QCOMPARE(page->items(MomentNotificationsPage::received).size(), 3);
        QVERIFY(page->clearButton()->isVisible());
    }

    // A sideways swipe over a tab's list turns to the neighbouring tab when
    // it covers half the width or is still moving when let go; a short drag
    // held still before it is let go, an upright drag, or a swipe beyond the
    // first or last tab stays. The row under a swipe does not open.
    void swipeTurnsTabs_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<double>("widths"); // sideways, in widths of the page (left is negative)
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("holdMs"); // still before letting go
        QTest::addColumn<int>("to");
        QTest::newRow("flung to the next") << int(MomentNotificationsPage::myMoments) << -0.2 << 0 << 0
                                           << int(MomentNotificationsPage::myLikes);
        QTest::newRow("flung back") << int(MomentNotificationsPage::received) << 0.2 << 0 << 0
                                    << int(MomentNotificationsPage::myLikes);
        QTest::newRow("short, held still") << int(MomentNotificationsPage::myMoments) << -0.3 << 0 << 300
                                           << int(MomentNotificationsPage::myMoments);
        QTest::newRow("over half, held still") << int(MomentNotificationsPage::myLikes) << -0.6 << 0 << 300
                                               << int(MomentNotificationsPage::received);
        QTest::newRow("upright") << int(MomentNotificationsPage::myLikes) << -0.1 << -150 << 0
                                 << int(MomentNotificationsPage::myLikes);
        QTest::newRow("before the first") << int(MomentNotificationsPage::myMoments) << 0.3 << 0 << 0
                                          << int(MomentNotificationsPage::myMoments);
        QTest::newRow("after the last") << int(MomentNotificationsPage::received) << -0.3 << 0 << 0
                                        << int(MomentNotificationsPage::received);
    }
    void swipeTurnsTabs() {
        QFETCH(int, from);
        QFETCH(double, widths);
        QFETCH(int, dy);
        QFETCH(int, holdMs);
        world();
        MomentNotificationsPage *page = open();
        QVERIFY(loaded(page));
        page->setCurrentTab(MomentNotificationsPage::Tab(from));
        ui().settle();
        ui::VirtualListView *view = page->listView(MomentNotificationsPage::Tab(from));
        QWidget *viewport = view->viewport();
        const QPoint start = view->rowRect(0).center();
        const QPoint end = start + QPoint(int(widths * page->width()), dy);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 4; ++step) {
            ui().rig.sched->advance(16);
            const QPointF at = start + QPointF(end - start) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(viewport, &move);
        }
        ui().rig.sched->advance(holdMs);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
        ui().settle();
        QTEST(page->currentTab(), "to");
        QCOMPARE(ui().top<MomentNotificationsPage>(), page); // nothing opened
    }

    // A thumbnail that arrives while its tile shows fades in: when it
    // arrives the box still shows its plain face, half way a mix, at the end
    // the picture alone.
    void thumbnailFadesIn() {
        ui().post(ui().rig.alice.id, QStringLiteral("一张图"), {ui().picture(300, 300)});
        MomentNotificationsPage *page = open();
        QVERIFY(loaded(page));
        NotificationListRows *rows = page->rows(MomentNotificationsPage::myMoments);
        ui::VirtualListView *view = page->listView(MomentNotificationsPage::myMoments);
        QCOMPARE(rows->rowCount(), 1);
        const QString url = NotificationItems::mediaUrls(rows->items().at(0)).value(0);
        // The tab bar's blur may already have painted the row and asked for it.
        view->viewport()->repaint(); // asks for the picture
        QVERIFY(ui().waitUntil([&] { return !NetworkImages::cached(url, QSize(120, 120)).isNull(); }));
        const QPoint centre = rows->geometryOf(0).pictures.at(0).center() + view->rowRect(0).topLeft() +
                              QPoint(NotificationListRows::kSide, NotificationListRows::kGap / 2);
        const auto shownAfter = [&](qint64 ms) {
            ui().rig.sched->advance(ms);
            ui().settle();
            return view->viewport()->grab().toImage().pixelColor(centre);
        };
        const auto apart = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        const QColor plain = shownAfter(0);
        const QColor halfWay = shownAfter(NotificationListRows::kPictureFadeMs / 2);
        const QColor picture = shownAfter(NotificationListRows::kPictureFadeMs / 2 + 20);
        QVERIFY2(apart(plain, picture) > 60, qPrintable(plain.name() + QLatin1Char(' ') + picture.name()));
        QVERIFY2(apart(halfWay, plain) > 15 && apart(halfWay, picture) > 15,
                 qPrintable(plain.name() + QLatin1Char(' ') + halfWay.name() + QLatin1Char(' ') + picture.name()));
        QCOMPARE(shownAfter(200), picture);
    }

    // The clear dialog grows from nothing at its centre over 200 ms: half way
    // a point just inside its card's left edge still shows the dimmed page,
    // and its content takes input only once it has grown.
    void clearDialogScalesIn() {
        MomentNotificationsPage *page = openClearDialog();
        QVERIFY(page);
        QWidget *dialog = modal(QStringLiteral("clearNotificationsDialog"));
        QVERIFY(dialog);
        QWidget *route = dialog->parentWidget(); // the modal layer holding the card
        const QRect card = dialog->geometry();
        const QPoint nearEdge(card.left() + 6, card.center().y());
        const auto after = [&](qint64 ms) {
            ui().rig.sched->advance(ms);
            ui().settle();
            return route->grab().toImage().pixelColor(nearEdge);
        };
        const QColor halfWay = after(NotificationSheets::kClearScaleInMs / 2);
        (void)after(NotificationSheets::kClearScaleInMs / 2 - 10);
        QVERIFY(!dialog->isVisible());
        const QColor grown = after(20);
        QVERIFY(dialog->isVisible());
        QVERIFY2(std::abs(grown.lightness() - halfWay.lightness()) > 30,
                 qPrintable(grown.name() + QStringLiteral(" / ") + halfWay.name()));
    }

    // Failed lists: a refused moment list keeps what was shown, a refused
    // received list leaves the other one alone, a list that is no list ends
    // the load where it is; nothing is shown to the user.
    void listFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("moments");
        QTest::addColumn<int>("likes");
        QTest::addColumn<int>("received");
        const QByteArray refused(R"({"code":500,"message":"服务器错误","data":null})");
        QTest::newRow("my moments refused: kept") << "/moment/my/moments" << refused << 1 << 1 << 3;
        QTest::newRow("comments refused: likes alone") << "/moment/my/comments" << refused << 1 << 1 << 1;
        QTest::newRow("received likes refused: comments alone") << "/moment/my/received-likes" << refused << 1 << 1 << 2;
        QTest::newRow("likes list absent: empty")
            << "/moment/my/likes" << QByteArray(R"({"code":0,"message":"ok","data":{}})") << 1 << 0 << 3;
        QTest::newRow("likes list not a list: the load stops there")
            << "/moment/my/likes" << QByteArray(R"({"code":0,"message":"ok","data":{"list":"x"}})") << 1 << 1 << 3;
    }
    void listFailures() {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        world();
        MomentNotificationsPage *page = open();
        QVERIFY(loaded(page));
        server().failNext("GET", path, 200, body);
        const int before = server().requestCount(QStringLiteral("/moment/my/moments"), "GET");
        (void)page->loadData();
        QVERIFY(ui().waitUntil([&] {
            return server().requestCount(QStringLiteral("/moment/my/moments"), "GET") == before + 1 && !page->isLoading();
        }));
        ui().waitUntil([&] { return false; }, 200); // a load that goes on would ask again
        QTEST(int(page->items(MomentNotificationsPage::myMoments).size()), "moments");
        QTEST(int(page->items(MomentNotificationsPage::myLikes).size()), "likes");
        QTEST(int(page->items(MomentNotificationsPage::received).size()), "received");
        QVERIFY(ui().messageBar().isEmpty());
        if (body.contains("\"x\"")) QCOMPARE(loads(), 1); // stopped before the received lists
    }

    // A failed visibility change or delete shows the server's message and
    // reloads nothing.
    void refusedActionsShowTheServersMessage_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("visibility") << QByteArray("PUT");
        QTest::newRow("delete") << QByteArray("DELETE");
    }
    void refusedActionsShowTheServersMessage() {
        QFETCH(QByteArray, method);
        const World w = world();
        MomentNotificationsPage *page = open();
        QVERIFY(loaded(page));
        server().failNext(method, QStringLiteral("/moment/%1").arg(w.own), 200,
                          QByteArray(R"({"code":403,"message":"无权操作","data":null})"));
        if (method == "PUT") (void)page->toggleMomentVisibility(w.own, false);
        else (void)page->deleteMoment(w.own);
        QVERIFY(ui().waitUntil([&] { return ui().messageBar() == QStringLiteral("无权操作"); }));
        QCOMPARE(loads(), 1);
        QCOMPARE(page->items(MomentNotificationsPage::myMoments).size(), 1);
    }

    // A page closed while its loads, a detail request, a visibility change
    // and a delete are out: nothing reaches the gone page, and the delete
    // still completes on the server.
    void pageClosedWhileRequestsAreOut() {
        const World w = world();
        MomentNotificationsPage *page = open();
        QVERIFY(loaded(page));
        for (const char *p : {"/moment/my/moments", "/moment/my/likes", "/moment/my/comments", "/moment/my/received-likes"})
            server().delayNext("GET", QString::fromLatin1(p), 300);
        server().delayNext("GET", QStringLiteral("/moment/%1/detail").arg(w.own), 300);
        server().delayNext("PUT", QStringLiteral("/moment/%1").arg(w.liked), 300);
        server().delayNext("DELETE", QStringLiteral("/moment/%1").arg(w.own), 300);
        QPointer<MomentNotificationsPage> gone = page;
        (void)page->loadData();
        Json item = Json::object();
        item["moment_id"] = w.own.toStdString();
        (void)page->openReceivedItem(item);
        (void)page->toggleMomentVisibility(w.liked, false);
        (void)page->deleteMoment(w.own);
        ui().nav->pop();
        ui().settle();
        QVERIFY(ui().waitUntil([&] { return !gone; }));
        QVERIFY(ui().waitUntil([&] {
            return server().requestCount(QStringLiteral("/moment/%1").arg(w.own), "DELETE") == 1 &&
                   server().requestCount(QStringLiteral("/moment/%1/detail").arg(w.own), "GET") == 1;
        }));
        ui().waitUntil([&] { return false; }, 500);
        QCOMPARE(ui().nav->depth(), 1); // the late detail answer opened nothing
        QVERIFY(ui().messageBar().isEmpty());
        QCOMPARE(server().requestCount(QStringLiteral("/moment/my/received-likes"), "GET"), 1); // the first load only
    }

    // On the desktop the feed's bell puts the page in the right-hand panel;
    // its back arrow empties the panel.
    void desktopPanel() {
        world();
        ui().root->resize(1200, 800);
        desktop::openPanel(*ui().rig.c, {DesktopPanelType::momentNotifications, QStringLiteral("notifications")});
        ui().settle();
        auto *page = ui().root->findChild<MomentNotificationsPage *>(QStringLiteral("momentNotificationsPage"));
        QVERIFY(page);
        QVERIFY(loaded(page));
        QCOMPARE(ui().nav->depth(), 1);
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("notificationsBack")), Qt::LeftButton);
        ui().settle();
        QCOMPARE(ui().rig.c->read(desktopProfileProvider)->value().type, DesktopPanelType::none);
    }

    // The tab bar lies over the list: rows scroll on under it and show
    // through it blurred. A video cover of a fine checkerboard half under the
    // bar: inside the bar it is an even tone that differs from the bar over
    // the bare page, while the cover's part below the bar stays sharp.
    void tabBarBlursTheRowsUnderIt_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void tabBarBlursTheRowsUnderIt() {
        QFETCH(bool, dark);
        ui().useTheme(dark);
        struct LightAgain {
            test::MomentsUi &ui;
            ~LightAgain() { ui.useTheme(false); }
        } lightAgain{ui()};
        QImage board(240, 160, QImage::Format_RGB32);
        for (int y = 0; y < board.height(); ++y)
            for (int x = 0; x < board.width(); ++x)
                board.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QString boardName = QString(32, QLatin1Char('c')) + QStringLiteral(".png");
        QVERIFY(board.save(QDir(server().uploadDir()).filePath(boardName)));
        for (int i = 0; i < 6; ++i) ui().post(ui().rig.alice.id, QStringLiteral("第 %1 条").arg(i));
        ui().post(ui().rig.alice.id, QStringLiteral("棋盘"), {QStringLiteral("/uploads/clip.mp4")}, 3, 1, {},
                  QStringLiteral("/uploads/") + boardName);
        MomentNotificationsPage *page = open();
        QVERIFY(loaded(page));
        NotificationTabBar *bar = page->tabBar();
        ui::VirtualListView *view = page->listView(MomentNotificationsPage::myMoments);
        NotificationListRows *rows = page->rows(MomentNotificationsPage::myMoments);
        int row = 0;
        while (row < rows->rowCount() && rows->geometryOf(row).video.isEmpty()) ++row;
        QVERIFY(row < rows->rowCount());
        QCOMPARE(view->rowRect(0).top(), NotificationTabBar::kHeight); // the first row starts below the bar
        QCOMPARE(bar->mapTo(page, QPoint(0, 0)), view->viewport()->mapTo(page, QPoint(0, 0)));
        const QString cover = NotificationItems::videoCover(rows->items().at(row));
        view->scrollToRow(row);
        ui().settle();
        view->viewport()->repaint(); // asks for the cover
        QVERIFY(ui().waitUntil([&] { return !NetworkImages::cached(cover, QSize(240, 160)).isNull(); }));
        ui().rig.sched->advance(NotificationListRows::kPictureFadeMs + 20);
        ui().settle();

        // The cover's top 6 px below the bar's top edge.
        const auto coverInPage = [&] {
            const QRect box = rows->geometryOf(row).video.translated(
                view->rowRect(row).topLeft() + QPoint(NotificationListRows::kSide, NotificationListRows::kGap / 2));
            return QRect(view->viewport()->mapTo(page, box.topLeft()), box.size());
        };
        const QPoint barInPage = bar->mapTo(page, QPoint(0, 0));
        // Right in the cover, clear of the first tab's label.
        const QRect inBar(coverInPage().right() - 17, barInPage.y() + 18, 8, 8);
        const QColor bare = page->grab().toImage().pixelColor(inBar.center());
        view->setScrollValue(view->scrollValue() + coverInPage().top() - (barInPage.y() + 6));
        ui().settle();
        const QRect box = coverInPage();
        QCOMPARE(box.top(), barInPage.y() + 6);
        const QImage shot = page->grab().toImage();
        const auto spread = [&](const QRect &area) { return test::greySpread(shot, area); };
        const QRect below(inBar.left(), barInPage.y() + NotificationTabBar::kHeight + 10, 8, 8);
        QVERIFY(below.bottom() < box.bottom());
        QVERIFY2(spread(below) > 100, qPrintable(QString::number(spread(below)))); // sharp beside the bar
        QVERIFY2(spread(inBar) < 10, qPrintable(QString::number(spread(inBar))));   // even inside it
        const QColor through = shot.pixelColor(inBar.center());
        const int apart = std::abs(through.red() - bare.red()) + std::abs(through.green() - bare.green()) +
                          std::abs(through.blue() - bare.blue());
        QVERIFY2(apart > 12, qPrintable(through.name() + QLatin1Char(' ') + bare.name())); // the cover shows through
        QVERIFY(QFile::exists(ui().screenshot(dark ? QStringLiteral("moment_notifications_tab_bar_dark")
                                                   : QStringLiteral("moment_notifications_tab_bar_light"))));
    }

    void screenshots() {
        const World w = world();
        server().backend().moments.find(w.own)->spec.visibility = 4;
        ui().post(ui().rig.alice.id, QStringLiteral("雨后的傍晚，骑车去了江边。风很大，但是云特别好看，拍了好多照片，挑了几张发出来。"),
                  {ui().picture(), ui().picture(), ui().picture(), ui().picture()});
        ui().post(ui().rig.alice.id, QStringLiteral("一段小视频"), {QStringLiteral("/uploads/clip.mp4")}, 3, 1, {},
                  ui().picture(720, 1280));
        for (bool dark : {false, true}) {
            ui().useTheme(dark);
            MomentNotificationsPage *page = open();
            QVERIFY(loaded(page));
            ui().waitUntil([&] { return false; }, 800); // pictures arrive
            ui().rig.sched->advance(NotificationListRows::kPictureFadeMs); // and fade in
            ui().settle();
            const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
            QVERIFY(!modal(QStringLiteral("actionCancel"))); // no sheet of an earlier pass lies over the page
            QVERIFY(QFile::exists(ui().screenshot(QStringLiteral("moment_notifications_mine") + suffix)));
            page->setCurrentTab(MomentNotificationsPage::received);
            ui().waitUntil([&] { return false; }, 300);
            QVERIFY(QFile::exists(ui().screenshot(QStringLiteral("moment_notifications_received") + suffix)));
            if (!dark) {
                page->clearAllNotifications();
                QVERIFY(QFile::exists(ui().screenshot(QStringLiteral("moment_notifications_empty"))));
                page->setCurrentTab(MomentNotificationsPage::myMoments);
                (void)page->showMomentActions(page->items(MomentNotificationsPage::myMoments).first());
                ui().rig.sched->advance(400); // the sheet has risen
                QVERIFY(QFile::exists(ui().screenshot(QStringLiteral("moment_notifications_actions"))));
                QWidget *cancel = modal(QStringLiteral("actionCancel"));
                QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
                ui().rig.sched->advance(400); // the sheet has gone down
                QTRY_VERIFY(!modal(QStringLiteral("actionCancel")));
                ui::MessageBar::clear(ui().root.get());
            }
            ui().nav->pop();
            ui().settle();
        }
    }
};

LIRUNE_TEST_MAIN(MomentNotificationsTest)
#include "moment_notifications_test.moc"
