// The chat list page on the desktop against the test backend: alice signed
// in, time on the fake clock. Start-up steps, resume refresh, loading more
// near the end, one-row repaints, the official mark, selection and the
// right-click menu.
#include "core/i18n/language_notifier.h"
#include "core/platform/app_lifecycle.h"
#include "core/services/api/system_settings_service.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/overlay_host.h"
#include "core/ui/virtual_list.h"
#include "features/chat/pages/chat_page.h"
#include "features/chat/widgets/chat_list/chat_edit_rows.h"
#include "features/chat/widgets/chat_list/chat_list_item.h"
#include "features/chat/widgets/chat_list/chat_list_rows.h"
#include "features/chat/widgets/chat_list/chat_page_bar.h"
#include "features/chat/widgets/chat_list/chat_preview_dialog.h"
#include "features/chat/widgets/chat_list/chat_row_menu.h"
#include "integration/chat_list_rig.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/providers/contact_list_notifier.h"
#include "shown_texts.h"
#include "test_artifacts.h"
#include "test_main.h"

#include <QContextMenuEvent>
#include <QScreen>
#include <QScopeGuard>
#include <QWheelEvent>

using namespace lirune;
using test::ChatListRig;

namespace {

// The layer of type T on the window (these layers carry no meta-object,
// so findChild cannot tell them apart).
template <typename T>
T *chatListLayerOf(QWidget &window) {
    for (QWidget *w : window.findChildren<QWidget *>())
        if (auto *t = dynamic_cast<T *>(w); t && !t->isHidden()) return t;
    return nullptr;
}

const QString kChatList = QStringLiteral("/chat/list");
const QString kContactList = QStringLiteral("/contact/list");
const QString kOfficialSync = QStringLiteral("/user-settings/sync-official-contacts");

struct ChatListPageRig {
    ChatListRig rig;
    QWidget window;
    ui::OverlayHost *overlay = new ui::OverlayHost(&window);
    ChatPage *page = nullptr;

    ChatListPageRig() { test::openLocalDatabase(); }
    ~ChatListPageRig() {
        delete page;
        AppContainer::setCurrent(nullptr);
    }
    // Alice signed in (or not) with nothing of the page yet.
    bool start(bool signedIn = true) {
        if (signedIn) {
            if (!rig.start()) return false;
        } else {
            if (!rig.startBackend()) return false;
            rig.c = std::make_unique<AppContainer>();
            QCoro::waitFor(rig.c->read(authServiceProvider)->waitForRestore());
        }
        AppContainer::setCurrent(rig.c.get());
        return true;
    }
    void open(int height = 772) {
        window.resize(320, height);
        page = new ChatPage(*rig.c, true, &window);
        page->setGeometry(0, 0, 320, height);
        window.show();
        rig.settle();
    }
    bool openLoaded(int rows, int height = 772) {
        open(height);
        return ChatListRig::waitUntil([&] { return page->rowCount() == rows && !rig.state().isLoading; });
    }
    int count(const QString &path) { return rig.requests(path); }
    ChatRowMenu *menu() { return chatListLayerOf<ChatRowMenu>(window); }
    void rightClick(int row) {
        auto *vp = page->list()->viewport();
        const QPoint at = page->list()->rowRect(row).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
        QCoreApplication::sendEvent(vp, &e);
    }
    void clickMenu(int entry) {
        ChatRowMenu *m = menu();
        QTest::mouseClick(m, Qt::LeftButton, {}, m->entryRect(entry).center());
        rig.settle();
    }
};

} // namespace

class ChatPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }
    // Writes the page's actions queued on the database have finished before
    // the next test (and before the run's folder is removed at exit).
    void cleanup() { test::waitDb(localDatabase().clearAll()); }

    // Signed in: the chats load after the first frame, the contacts 1200 ms
    // later, and at 2500 ms the official contacts are synced, then both
    // lists are reloaded.
    void startUpSteps() {
        ChatListPageRig r;
        QVERIFY(r.start());
        r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.bob.id);
        r.open();
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(kChatList) == 1; }));
        QVERIFY(ChatListRig::waitUntil([&] { return r.page->rowCount() == 1; }));
        r.rig.sched->advance(ChatPage::kContactsDelayMs - 1);
        r.rig.settle();
        QCOMPARE(r.count(kContactList), 0);
        r.rig.sched->advance(1);
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(kContactList) == 1; }));
        QCOMPARE(r.count(kOfficialSync), 0);
        r.rig.sched->advance(ChatPage::kOfficialSyncDelayMs - ChatPage::kContactsDelayMs);
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(kContactList) == 2 && r.count(kChatList) == 2; }));
        QCOMPARE(r.count(kOfficialSync), 1);
    }

    // A failed official sync still reloads both lists.
    void failedSyncStillReloads() {
        ChatListPageRig r;
        QVERIFY(r.start());
        r.rig.server().addContact(r.rig.alice.id, r.rig.bob.id);
        r.rig.server().failNext("POST", kOfficialSync, 400);
        r.open();
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(kChatList) == 1; }));
        r.rig.sched->advance(ChatPage::kContactsDelayMs);
        auto contacts = r.rig.c->read(contactListProvider);
        QVERIFY(ChatListRig::waitUntil([&] { return contacts->state().size() == 1; }));
        r.rig.sched->advance(ChatPage::kOfficialSyncDelayMs - ChatPage::kContactsDelayMs);
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(kContactList) == 2 && r.count(kChatList) == 2; }));
        QCOMPARE(r.count(kOfficialSync), 1);
    }

    // Signed out at the first frame: nothing is loaded, also not later; a page
    // removed before its steps ran leaves them undone.
    void stepsThatDoNotRun_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qint64>("removeAfterMs");
        QTest::addColumn<int>("contactLoads");
        QTest::newRow("signed out") << false << qint64(-1) << 0;
        QTest::newRow("removed within 1200 ms") << true << qint64(1199) << 0;
        QTest::newRow("removed between 1200 and 2500 ms") << true << qint64(2499) << 1;
    }
    void stepsThatDoNotRun() {
        QFETCH(bool, signedIn);
        QFETCH(qint64, removeAfterMs);
        QFETCH(int, contactLoads);
        ChatListPageRig r;
        QVERIFY(r.start(signedIn));
        r.open();
        if (removeAfterMs >= 0) {
            r.rig.sched->advance(removeAfterMs);
            r.rig.settle();
            delete r.page;
            r.page = nullptr;
        }
        r.rig.sched->advance(1200);
        r.rig.settle();
        r.rig.sched->advance(1300);
        r.rig.settle();
        r.rig.sched->advance(5000);
        // The chat list's first load has gone and come back: anything started
        // with it has been asked for by now.
        QVERIFY(ChatListRig::waitUntil([&] { return !signedIn || r.rig.state().isInitialized; }));
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(kContactList) >= contactLoads; }));
        r.rig.settle();
        QCOMPARE(r.count(kChatList), signedIn ? 1 : 0);
        QCOMPARE(r.count(kContactList), contactLoads);
        QCOMPARE(r.count(kOfficialSync), 0);
    }

    // Back in the foreground while signed in: both lists reload silently.
    void resumeRefreshes() {
        ChatListPageRig r;
        QVERIFY(r.start());
        QVERIFY(r.openLoaded(0));
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(kChatList) == 1; }));
        r.rig.pastThrottle();
        r.rig.platform().lifecycle->set(platform::LifecycleState::paused);
        r.rig.settle();
        QCOMPARE(r.count(kChatList), 1);
        r.rig.platform().lifecycle->set(platform::LifecycleState::resumed);
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(kChatList) == 2 && r.count(kContactList) == 1; }));
    }

    // More chats are asked for from 400 px before the end, and on any scroll
    // of a list shorter than the view.
    void loadMoreNearTheEnd_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fromEnd");
        QTest::addColumn<bool>("loads");
        QTest::newRow("401 px from the end") << 772 << 401 << false;
        QTest::newRow("400 px from the end") << 772 << 400 << true;
        QTest::newRow("at the end") << 772 << 0 << true;
        QTest::newRow("short list, wheel") << 2700 << -1 << true;
    }
    void loadMoreNearTheEnd() {
        QFETCH(int, height);
        QFETCH(int, fromEnd);
        QFETCH(bool, loads);
        ChatListPageRig r;
        QVERIFY(r.start());
        for (int i = 0; i < 30; ++i)
            r.rig.server().createGroup(r.rig.alice.id, {r.rig.bob.id}, QStringLiteral("G%1").arg(i));
        QVERIFY(r.openLoaded(30, height));
        QVERIFY(r.rig.state().hasMore);
        ui::VirtualListView *list = r.page->list();
        if (fromEnd >= 0) {
            QVERIFY(list->scrollMaximum() > 400);
            list->setScrollValue(list->scrollMaximum() - fromEnd);
        } else {
            QCOMPARE(list->scrollMaximum(), 0);
            const QPointF at(100, 100);
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &wheel);
        }
        // The notifier marks a load as running at once.
        QCOMPARE(r.rig.state().isLoadingMore, loads);
        if (loads) QVERIFY(ChatListRig::waitUntil([&] { return r.count(kChatList) == 2; }));
    }

    // A change inside one chat repaints that row only; a chat that goes to
    // the top moves its row there without laying the list out again.
    void oneRowRepaints() {
        ChatListPageRig r;
        QVERIFY(r.start());
        const QString first = r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.bob.id);
        const QString second = r.rig.server().createGroup(r.rig.carol.id, {r.rig.alice.id}, QStringLiteral("Team"));
        r.rig.server().addMessage(second, r.rig.carol.id, QStringLiteral("older"));
        r.rig.server().addMessage(first, r.rig.bob.id, QStringLiteral("newer"));
        QVERIFY(r.openLoaded(2));
        QCOMPARE(r.page->rows()->rows().first().id, first);
        QList<int> changed;
        QList<std::pair<int, int>> moved;
        int rebuilt = 0;
        auto s1 = r.page->rows()->onRowChanged([&](int row) { changed << row; });
        auto s2 = r.page->rows()->onRebuilt([&] { ++rebuilt; });
        auto s3 = r.page->rows()->onRowMoved([&](int from, int to) { moved << std::pair{from, to}; });

        r.rig.server().addMessage(first, r.rig.bob.id, QStringLiteral("still first"), true);
        QVERIFY(ChatListRig::waitUntil([&] { return r.rig.row(first)->lastMessage == QStringLiteral("still first"); }));
        r.rig.settle();
        QCOMPARE(changed, QList<int>{0});
        QCOMPARE(rebuilt, 0);

        changed.clear();
        r.rig.server().addMessage(second, r.rig.carol.id, QStringLiteral("to the top"), true);
        QVERIFY(ChatListRig::waitUntil([&] { return r.page->rows()->rows().first().id == second; }));
        r.rig.settle();
        QCOMPARE(moved, (QList<std::pair<int, int>>{{1, 0}}));
        QCOMPARE(rebuilt, 0);
        QVERIFY(changed.isEmpty());
        QCOMPARE(r.page->rows()->rows()[1].id, first);
        QCOMPARE(r.page->rows()->rows().first().lastMessage, QStringLiteral("to the top"));
    }

    // Rows that change place keep what the window shows equal to a full
    // repaint of it (pixels moved, not painted again, where they can), and a
    // settled page paints nothing more.
    void movedRowsShowAsAFullRepaintWouldAndIdlePaintsNothing() {
        ChatListPageRig r;
        QVERIFY(r.start());
        QStringList chats;
        for (int i = 0; i < 6; ++i) {
            chats << r.rig.server().createGroup(r.rig.carol.id, {r.rig.alice.id}, QStringLiteral("Group %1").arg(i));
            r.rig.server().addMessage(chats.last(), r.rig.carol.id, QStringLiteral("message %1").arg(i));
        }
        QVERIFY(r.openLoaded(6));
        const auto shown = [&] {
            return r.window.screen()->grabWindow(r.window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        const auto repainted = [&] { return r.window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
        // The last row to the top, then one from the middle.
        for (const int row : {5, 3}) {
            const QString id = r.page->rows()->rows()[row].id;
            r.rig.server().addMessage(id, r.rig.carol.id, QStringLiteral("to the top %1").arg(row), true);
            QVERIFY(ChatListRig::waitUntil([&] { return r.page->rows()->rows().first().id == id; }));
            r.rig.settle();
            const QImage now = shown();
            if (now != repainted()) {
                now.save(test::artifactPath(QStringLiteral("chat_page_moved_rows_shown")));
                QFAIL(qPrintable(QStringLiteral("the window differs from a full repaint after row %1 moved").arg(row)));
            }
        }

        int paints = 0;
        struct PaintCount : QObject {
            int &n;
            explicit PaintCount(int &n) : n(n) {}
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::Paint) ++n;
                return false;
            }
        } counter(paints);
        r.page->list()->viewport()->installEventFilter(&counter);
        QTest::qWait(200);
        QCOMPARE(paints, 0);
    }

    // Official: a private chat by its peer's uuid (not its chat id), a group
    // or channel by its chat id.
    void officialRows() {
        ChatListPageRig r;
        QVERIFY(r.start());
        const QString withBob = r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.bob.id);
        const QString withCarol = r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.carol.id);
        const QString group = r.rig.server().createGroup(r.rig.carol.id, {r.rig.alice.id}, QStringLiteral("News"));
        const QString plainGroup = r.rig.server().createGroup(r.rig.carol.id, {r.rig.alice.id}, QStringLiteral("G"));
        r.rig.server().setSetting("official_users", Json::array({r.rig.bob.uuid.toStdString(), withCarol.toStdString()}));
        r.rig.server().setSetting("official_groups", Json::array({group.toStdString()}));
        QVERIFY(r.openLoaded(4));
        ChatListRows *rows = r.page->rows();
        const auto official = [&](const QString &id) { return rows->isOfficial(rows->rows()[rows->indexOf(id)]); };
        QVERIFY(ChatListRig::waitUntil([&] { return official(withBob); }));
        QVERIFY(!official(withCarol));
        QVERIFY(official(group));
        QVERIFY(!official(plainGroup));
    }

    // The marks follow the settings: when the first fetch failed and left no
    // official accounts, the server's settings fetched later mark the rows.
    void officialRowsFollowSettings() {
        ChatListPageRig r;
        QVERIFY(r.start());
        const QString withBob = r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.bob.id);
        r.rig.server().setSetting("official_users", Json::array({r.rig.bob.uuid.toStdString()}));
        r.rig.server().failNext("GET", QStringLiteral("/app/settings"), 500, std::nullopt, 20);
        QVERIFY(r.openLoaded(1));
        ChatListRows *rows = r.page->rows();
        auto settings = r.rig.c->read(systemSettingsServiceProvider);
        QVERIFY(ChatListRig::waitUntil([&] {
            r.rig.sched->advance(500);
            return settings->settings().isReady();
        }));
        QVERIFY(!rows->isOfficial(rows->rows()[rows->indexOf(withBob)]));
        r.rig.server().clearScripts();
        (void)settings->getSettings();
        QVERIFY(ChatListRig::waitUntil([&] { return rows->isOfficial(rows->rows()[rows->indexOf(withBob)]); }));
    }

    // A click opens the chat in the content pane (its info before its id),
    // and that row is drawn selected.
    void clickSelects() {
        ChatListPageRig r;
        QVERIFY(r.start());
        const QString first = r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.bob.id);
        const QString group = r.rig.server().createGroup(r.rig.carol.id, {r.rig.alice.id}, QStringLiteral("Team"));
        r.rig.server().addMessage(group, r.rig.carol.id, QStringLiteral("older"));
        r.rig.server().addMessage(first, r.rig.bob.id, QStringLiteral("newer"));
        QVERIFY(r.openLoaded(2));
        QStringList order;
        auto info = r.rig.c->read(selectedChatInfoProvider);
        auto id = r.rig.c->read(selectedChatIdProvider);
        auto s1 = info->onChanged([&] { order << QStringLiteral("info"); });
        auto s2 = id->onChanged([&] { order << QStringLiteral("id"); });
        ui::VirtualListView *list = r.page->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(1).center());
        r.rig.settle();
        QCOMPARE(order, (QStringList{"info", "id"}));
        QCOMPARE(id->value(), std::optional<QString>(group));
        QCOMPARE(info->value()->type, ChatType::group);
        QCOMPARE(info->value()->name, QStringLiteral("Team"));
        QVERIFY(r.page->rows()->isRowSelected(1));
        QVERIFY(!r.page->rows()->isRowSelected(0));
    }

    // The right-click menu: a click beside it changes nothing; an entry
    // closes it and runs its action.
    void rowMenu() {
        ChatListPageRig r;
        QVERIFY(r.start());
        const QString chat = r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.bob.id);
        r.rig.server().addMessage(chat, r.rig.bob.id, QStringLiteral("hi"));
        QVERIFY(r.openLoaded(1));
        r.rightClick(0);
        QVERIFY(r.menu());
        QCOMPARE(r.menu()->shownEntries().first().label, QStringLiteral("标为已读"));
        // Beside the menu: closes, nothing else.
        QTest::mouseClick(r.menu(), Qt::LeftButton, {}, r.menu()->panelRect().bottomRight() + QPoint(20, 20));
        r.rig.settle();
        QVERIFY(!r.menu() || !r.menu()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(r.rig.requests(QStringLiteral("/chat/{id}/pin")), 0);

        r.rightClick(0);
        r.clickMenu(1); // 置顶
        QVERIFY(!r.menu() || !r.menu()->isVisible());
        QVERIFY(r.rig.row(chat)->isPinned);
        QVERIFY(ChatListRig::waitUntil([&] { return r.rig.requests(QStringLiteral("/chat/{id}/pin")) == 1; }));
    }

    // Delete from the menu: the row goes and "已删除" shows, even when the
    // server refuses to hide the chat.
    void deleteFromMenu() {
        ChatListPageRig r;
        QVERIFY(r.start());
        const QString chat = r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.bob.id);
        r.rig.server().addMessage(chat, r.rig.bob.id, QStringLiteral("hi"));
        QVERIFY(r.openLoaded(1));
        r.rig.server().failNext("POST", QStringLiteral("/chat/{id}/hide"), 500);
        r.rightClick(0);
        QCOMPARE(r.menu()->shownEntries().last().label, QStringLiteral("删除"));
        r.clickMenu(3);
        QCOMPARE(r.page->rowCount(), 0);
        QVERIFY(r.page->emptyView()->isVisible());
        QCOMPARE(ui::MessageBar::currentText(r.page), QStringLiteral("已删除"));
        QVERIFY(ChatListRig::waitUntil([&] { return r.rig.requests(QStringLiteral("/chat/{id}/hide")) == 1; }));
        r.rig.settle();
        QCOMPARE(r.page->rowCount(), 0);
    }

    // Opened in English or Traditional Chinese, or switched to it, the chat
    // list shows no text of another language: the bar, the search field, the
    // painted previews (a file's stored "[文件]", a new group's empty line),
    // the times, the row menu and the long-press preview's lines.
    void noTextOfAnotherLanguage_data() {
        test::addLanguageColumns();
        test::addLanguageRows();
    }
    void noTextOfAnotherLanguage() {
        QFETCH(int, language);
        QFETCH(bool, live);
        const i18n::AppLanguage shownIn(static_cast<i18n::AppLanguage::Value>(language));
        ChatListPageRig r;
        QVERIFY(r.start());
        const auto setLanguage = [&](i18n::AppLanguage l) {
            QCoro::waitFor(r.rig.c->read(i18n::languageProvider)->setLanguage(l));
            r.rig.settle();
        };
        const auto restore = qScopeGuard([&] { setLanguage(i18n::AppLanguage::zhCN); });
        const QString chat = r.rig.server().createPrivateChat(r.rig.alice.id, r.rig.bob.id);
        r.rig.server().addMessage(chat, r.rig.bob.id, 5, Json{{"file_name", "route.pdf"}, {"file_size", 2048}});
        r.rig.server().createGroup(r.rig.alice.id, {r.rig.bob.id}, QStringLiteral("Hikers"));
        setLanguage(live ? i18n::AppLanguage(i18n::AppLanguage::zhCN) : shownIn);
        QVERIFY(r.openLoaded(2));
        if (live) setLanguage(shownIn);
        QStringList texts = test::shownTexts(r.page) << r.page->bar()->title();
        const Timestamp now = r.rig.sched->now();
        for (const ChatItem &c : r.page->rows()->rows()) {
            const ChatListItem::Preview preview = ChatListItem::previewOf(c);
            texts << preview.sender << preview.text << preview.emptyText << c.time()
                  << ChatEditRows::previewText(c, QString()) << ChatEditRows::formatTime(c.lastMessageTime, now)
                  << ChatPreviewDialog::subtitleOf(c, false, now + (-3LL * 3600 * 1000 * 1000), now).text
                  << ChatPreviewDialog::menuLabels(c);
            for (const ChatRowMenu::Entry &e : ChatRowMenu::entries(c)) texts << e.label;
        }
        if (shownIn.value() == i18n::AppLanguage::en && !live)
            QVERIFY(!test::saveGrab(&r.window, QStringLiteral("chat_list_en")).isEmpty());
        const QStringList foreign = test::textsForeignTo(texts, shownIn);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1String(" | "))));
    }

    // Title while loading, the empty state with no rows.
    void titleAndEmptyState() {
        ChatListPageRig r;
        QVERIFY(r.start());
        r.open();
        QCOMPARE(r.page->rowCount(), 0);
        QVERIFY(r.page->emptyView()->isVisible());
        QCOMPARE(r.page->emptyView()->text(), QStringLiteral("暂无聊天"));
        QVERIFY(ChatListRig::waitUntil([&] { return r.rig.state().isInitialized && !r.rig.state().isLoading; }));
        r.rig.settle();
        QCOMPARE(r.page->bar()->title(), QStringLiteral("聊天"));
        QVERIFY(!r.page->bar()->isRefreshing());
    }

    // The bar stays at the top while the rows scroll on under it and show
    // through it blurred; the search field scrolls away with the rows.
    void rowsScrollUnderTheTranslucentBar_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rowsScrollUnderTheTranslucentBar() {
        QFETCH(bool, dark);
        theme::AppTheme::apply(dark ? theme::AppTheme::dark() : theme::AppTheme::light());
        struct LightAgain {
            ~LightAgain() { theme::AppTheme::apply(theme::AppTheme::light()); }
        } lightAgain;
        ChatListPageRig r;
        QVERIFY(r.start());
        for (int i = 0; i < 20; ++i)
            r.rig.server().createGroup(r.rig.alice.id, {r.rig.bob.id}, QStringLiteral("G%1").arg(i));
        QVERIFY(r.openLoaded(20, 600));
        ChatPageBar *bar = r.page->bar();
        ui::VirtualListView *list = r.page->list();
        const QColor page = ChatListItem::background(dark);
        const QPoint overAvatar(36, 20); // left of the title, where the first row's picture passes
        auto barPixel = [&] { return bar->grab().toImage().pixelColor(overAvatar); };
        auto distance = [](const QColor &a, const QColor &b) {
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        };

        QCOMPARE(bar->geometry(), QRect(0, 0, 320, ChatPageBar::kHeight));
        QCOMPARE(r.page->searchField()->y(), ChatPageBar::kHeight);
        QCOMPARE(list->rowRect(0).top(), ChatPage::kHeaderHeight);
        QVERIFY(distance(barPixel(), page) <= 2); // nothing under the bar yet

        list->setScrollValue(ChatPage::kHeaderHeight + 20);
        r.rig.settle();
        QCOMPARE(bar->geometry(), QRect(0, 0, 320, ChatPageBar::kHeight));
        QVERIFY(r.page->searchField()->geometry().bottom() < 0);
        QCOMPARE(list->rowAt(overAvatar), 0);
        const QColor through = barPixel();
        QVERIFY2(distance(through, page) > 6, qPrintable(through.name() + QLatin1Char(' ') + page.name()));
        QVERIFY(!test::saveGrab(&r.window, dark ? QStringLiteral("chat_list_top_bar_dark")
                                                : QStringLiteral("chat_list_top_bar_light"))
                     .isEmpty());
    }
};

LIRUNE_TEST_MAIN(ChatPageTest)
#include "chat_page_test.moc"
