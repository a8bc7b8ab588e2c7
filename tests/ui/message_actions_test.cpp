/*
 * Drives the message menu and the actions behind it at two levels: the menu alone in a bare
 * window, and a whole chat page talking to a test server. Animations run on a fake clock, so a
 * typical action opens the menu, advances one run, clicks an item and advances again, because the
 * item's callback waits for the menu to close. What needs the server or the event loop is then
 * awaited with runUntil. The page tests check the outcome in the page's own message state as well
 * as in what the server received or stored.
 */
#include <QObject>

#include "build_dir.h"
#include "core/services/api/models/message_type.h"
#include "core/ui/animation.h"
#include "core/ui/modal_route.h"
#include "core/ui/virtual_list.h"
#include "features/chat/widgets/composer/chat_composer.h"
#include "features/chat/widgets/message_menu/message_context_menu.h"
#include "features/chat/widgets/message_menu/chat_selection_bar.h"
#include "features/chat/widgets/message_menu/forward_sheet.h"
#include "features/chat/widgets/message_menu/message_delete_animation.h"
#include "features/chat/widgets/message_menu/top_toast.h"
#include "features/chat/widgets/pinned_bar/pinned_list_sheet.h"
#include "features/chat/widgets/pinned_bar/pinned_message_bar.h"
#include "features/chat/providers/pinned_messages_notifier.h"
#include "chat_page_rig.h"
#include "fake_scheduler.h"
#include "server/domain.h"
#include "test_main.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using namespace lirune;
using namespace lirune::test;

namespace {

// A whole run of an animation: it ends on the first frame at or past its length.
constexpr qint64 kMenuOpenRun = MessageContextMenu::kOpenMs + ui::Animator::kFrameMs;
// For steps where only the "+" panel moves. Closing a menu whose panel is open takes a panel run
// and then a menu run, one after the other.
constexpr qint64 kMenuPanelRun = MessageContextMenu::kPanelMs + ui::Animator::kFrameMs;

// The id, content and seq are fixed; type and ownership are left to the caller, as these help
// decide which items the menu offers.
MessageItem menuTestMessage(MessageItemType type, bool mine) {
    MessageItem m;
    m.id = QStringLiteral("m1");
    m.type = type;
    m.isMine = mine;
    m.content = QStringLiteral("hello");
    m.seq = 3;
    return m;
}

// A bare 800 × 600 window with an overlay host.
struct MenuWindow {
    // Declared before the window, so it is constructed first and outlives the window and a menu
    // still animating in it.
    FakeScheduler clock;
    QWidget window;
    MenuWindow() {
        window.resize(800, 600);
        new ui::OverlayHost(&window);
        window.show();
    }
    // The point is given in window coordinates and mapped to global ones here, so expected
    // positions can be written as plain numbers within 800 × 600.
    MessageContextMenu *open(const MessageItem &m, QPoint at, MessageMenuCallbacks cb) {
        return MessageContextMenu::open(&window, m, false, window.mapToGlobal(at), std::move(cb));
    }
};

// The point is in the widget's own coordinates; the menu's rectangles are passed in unchanged.
void clickAt(QWidget *w, QPoint p) {
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

// Compares the whole label, so the tests depend on the Chinese texts. A changed wording gives -1,
// not a neighbouring row.
int itemIndex(const MessageContextMenu *menu, const QString &label) {
    for (int i = 0; i < menu->items().size(); ++i)
        if (menu->items()[i].label == label) return i;
    return -1;
}

} // namespace

class MessageActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the tests share one opened database.
    void initTestCase() { openLocalDatabase(); }

    // The column's place in an 800 × 600 window, measured for its items and
    // by the reaction bar's width: 20 px inside the right edge.
    void menuPlacementAndItems() {
        MenuWindow w;
        MessageContextMenu *menu = w.open(menuTestMessage(MessageItemType::text, false), QPoint(799, 599), {});
        QVERIFY(menu);
        // The top is 600 - 320 - 20 = 260, from the reserved height and the margin. QRect::right()
        // is inclusive, so a left edge at 540 and a right edge at 779 make a column 240 px wide.
        QCOMPARE(menu->columnRect().topLeft(), QPoint(540, 260));
        QCOMPARE(menu->columnRect().right(), 800 - 20 - 1);
        QCOMPARE(menu->items().size(), 5);
        // Dismissed before the opening animation was given time to run; a single run of the clock
        // is still enough to finish the close.
        menu->_dismiss();
        w.clock.advance(kMenuOpenRun);
        QVERIFY(menu->closed().isReady());

        // The empty handlers are not called in this test. They only have to be set, so that the
        // menu for an own file grows long enough to need lifting.
        MessageMenuCallbacks all;
        for (auto *fn : {&all.onPin, &all.onRecall, &all.onSaveAs, &all.onShowInFolder, &all.onOpenFile, &all.onEdit})
            *fn = [] {};
        menu = w.open(menuTestMessage(MessageItemType::file, true), QPoint(799, 599), all);
        // A divider stands between neighbouring items and none follows the last, hence 10 for 11
        // items. Index 10 below is therefore the last item.
        QCOMPARE(menu->items().size(), 11);
        QCOMPARE(menu->dividerCount(), 10);
        // Taller than the 320 px reserved: lifted so its last item stays inside.
        QCOMPARE(menu->columnRect().bottom(), 600 - 20 - 1);
        QVERIFY(menu->rect().contains(menu->itemRect(10)));
        QCOMPARE(menu->items().last().label, QStringLiteral("删除"));
        w.clock.advance(kMenuOpenRun);
        // An unset variable reads as an empty string, so unset and empty both fall back to the
        // build directory. The clock was advanced first so the picture shows the fully opened
        // menu.
        QString dir = qEnvironmentVariable("LIRUNE_TEST_ARTIFACTS");
        if (dir.isEmpty()) dir = lirune::test::buildDir() + QStringLiteral("/test-artifacts");
        QDir().mkpath(dir);
        QVERIFY(w.window.grab().save(dir + QStringLiteral("/message_menu_own_file.png")));
    }

    // A reaction is handed on before the menu closes; an item runs only once
    // the layer is gone; an item without a callback keeps the menu open; a
    // click beside the panels closes it with nothing chosen.
    void callbacksRunAroundTheClose() {
        MenuWindow w;
        QStringList calls;
        // The handlers capture this pointer by reference, so they see whichever menu is open when
        // they run, though it is assigned after they are written. A QPointer turns null when the
        // menu is deleted, which the handlers count as closed.
        QPointer<MessageContextMenu> menu;
        MessageMenuCallbacks cb;
        cb.onReaction = [&](const QString &e) { calls << e + (menu && !menu->closed().isReady() ? "/open" : "/closed"); };
        cb.onCopy = [&] { calls << QStringLiteral("copy") + (menu && !menu->closed().isReady() ? "/open" : "/closed"); };
        menu = w.open(menuTestMessage(MessageItemType::text, true), QPoint(100, 100), cb);
        w.clock.advance(kMenuOpenRun);
        QCOMPARE(menu->blurRadius(), MessageContextMenu::kMaxBlur);
        clickAt(menu, menu->reactionRect(0).center());
        // The clock has not moved since the click, so the entry proves that the reaction was
        // delivered at once, with the menu still up.
        QCOMPARE(calls, QStringList{QStringLiteral("👍/open")});
        w.clock.advance(kMenuOpenRun);
        QVERIFY(menu->closed().isReady());

        calls.clear();
        menu = w.open(menuTestMessage(MessageItemType::text, true), QPoint(100, 100), cb);
        w.clock.advance(kMenuOpenRun);
        // "编辑" shows for an own message, but without a callback it does nothing.
        clickAt(menu, menu->itemRect(itemIndex(menu, QStringLiteral("编辑"))).center());
        QVERIFY(!menu->isDismissing());
        clickAt(menu, menu->itemRect(itemIndex(menu, QStringLiteral("复制"))).center());
        // Nothing is recorded right after the click; the entry appears only after the closing run
        // and then reads "copy/closed". A copy that ran too early would fail here.
        QVERIFY(calls.isEmpty());
        w.clock.advance(kMenuOpenRun);
        QCOMPARE(calls, QStringList{QStringLiteral("copy/closed")});

        calls.clear();
        menu = w.open(menuTestMessage(MessageItemType::text, true), QPoint(100, 100), cb);
        w.clock.advance(kMenuOpenRun);
        clickAt(menu, QPoint(700, 50));
        w.clock.advance(kMenuOpenRun);
        // After the close the menu may already be deleted or may still exist with its future
        // ready; both count as closed.
        QVERIFY(menu.isNull() || menu->closed().isReady());
        QVERIFY(calls.isEmpty());
    }

    // "+" flips its flag; closing with the flag set first runs the panel back.
    void plusButtonAndItsPanelAnimation() {
        MenuWindow w;
        MessageContextMenu *menu = w.open(menuTestMessage(MessageItemType::text, false), QPoint(100, 100), {});
        w.clock.advance(kMenuOpenRun);
        clickAt(menu, menu->plusRect().center());
        w.clock.advance(kMenuPanelRun);
        QVERIFY(menu->showEmojiPanel());
        QCOMPARE(menu->panelValue(), 1.0);
        clickAt(menu, menu->plusRect().center());
        w.clock.advance(kMenuPanelRun);
        QVERIFY(!menu->showEmojiPanel());
        QCOMPARE(menu->panelValue(), 0.0);

        clickAt(menu, menu->plusRect().center());
        w.clock.advance(kMenuPanelRun);
        menu->_dismiss();
        // Stops 40 ms before the panel's end, so it must still be partly open while the menu stays
        // at 1.0. The next 80 ms pass that end by 40, which brings the panel to 0 before the
        // menu's own closing run.
        w.clock.advance(MessageContextMenu::kPanelMs - 40);
        QVERIFY(menu->panelValue() > 0);
        QCOMPARE(menu->openValue(), 1.0); // the panel goes first
        w.clock.advance(80);
        QCOMPARE(menu->panelValue(), 0.0);
        w.clock.advance(kMenuOpenRun);
        QVERIFY(menu->closed().isReady());
    }

    // ---- the actions on a real conversation

    void reactionAddedThenRemoved() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        const QString id = QString::fromStdString(f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("hi"))["msg_id"].get<std::string>());
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        // One and the same click serves both halves of the test: the first adds the reaction, the
        // second takes it back. It returns false when no menu opened, so the caller fails with a
        // check and not on a null pointer.
        const auto chooseThumb = [&] {
            page->_showMessageOptions(f.messages().state().first(), QPoint(200, 200));
            MessageContextMenu *menu = page->messageMenu();
            if (!menu) return false;
            f.rig.sched->advance(kMenuOpenRun);
            clickAt(menu, menu->reactionRect(0).center());
            f.rig.sched->advance(kMenuOpenRun);
            return true;
        };
        // Counts thumbs from alice alone. A reaction added twice would give 2, so waiting for
        // exactly 1 also rules out duplicates.
        const auto thumbs = [&] {
            int n = 0;
            for (const MessageReaction &r : f.messages().state().first().reactionList())
                n += r.emoji == QStringLiteral("👍") && r.userId == f.rig.alice.uuid ? 1 : 0;
            return n;
        };
        // Returns -1 when the chat or message is not found, so a lost message cannot pass for one
        // with 0 reactions.
        const auto serverReactions = [&](const QString &msgId) {
            testserver::Chat *c = f.rig.server().store().chat(chat);
            const testserver::Message *m = c ? c->message(msgId) : nullptr;
            return m ? int(m->reactions.size()) : -1;
        };
        QVERIFY(chooseThumb());
        // Both sides must agree: a change in the page's state alone, with nothing stored on the
        // server, does not end the wait.
        QVERIFY(f.runUntil([&] { return thumbs() == 1 && serverReactions(id) == 1; }));
        QVERIFY(chooseThumb());
        QVERIFY(f.runUntil([&] { return thumbs() == 0 && serverReactions(id) == 0; }));
        QVERIFY(f.snack().isEmpty());
    }

    // An own text within two minutes is recalled from the menu and turns
    // into a notice; an own image refuses the edit with its text.
    void recallAndEditRefusal() {
        PageRig f;
        // The backend stamps messages with the real time: the clock starts there.
        f.rig.sched->setNow(Timestamp::fromMillis(QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        Json media = Json::object();
        media["media"] = Json{{"url", "/uploads/p.jpg"}, {"size", 10}, {"width", 40}, {"height", 30}};
        f.rig.server().addMessage(chat, f.rig.alice.id, MessageTypeCode::image, media);
        f.rig.server().addMessage(chat, f.rig.alice.id, QStringLiteral("oops"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        QCOMPARE(f.messages().state().size(), 2);
        // The state is newest first, so the text added last is at 0 and the image at 1. Copies are
        // kept because the state can change while the actions run.
        const MessageItem text = f.messages().state()[0];
        const MessageItem image = f.messages().state()[1];
        QCOMPARE(image.type, MessageItemType::image);

        page->_showMessageOptions(image, QPoint(200, 200));
        MessageContextMenu *menu = page->messageMenu();
        QVERIFY(menu);
        f.rig.sched->advance(kMenuOpenRun);
        clickAt(menu, menu->itemRect(itemIndex(menu, QStringLiteral("编辑"))).center());
        f.rig.sched->advance(kMenuOpenRun);
        f.settle();
        // The menu does offer the edit for an image; the refusal comes from the page once the item
        // has run. The check below makes sure that the composer did not enter editing all the
        // same.
        QCOMPARE(f.snack(), QStringLiteral("只能编辑文本消息"));
        QVERIFY(!page->composer()->editingMessage());
        // Removes the refusal text, so the empty check at the end speaks for the recall alone.
        ui::MessageBar::clear(f.window.get());

        page->_showMessageOptions(text, QPoint(200, 200));
        menu = page->messageMenu();
        QVERIFY(menu);
        f.rig.sched->advance(kMenuOpenRun);
        const int recall = itemIndex(menu, QStringLiteral("撤回"));
        QVERIFY(recall >= 0);
        clickAt(menu, menu->itemRect(recall).center());
        f.rig.sched->advance(kMenuOpenRun);
        // A recalled message keeps its place in the list and is only marked, so it is still found
        // at index 0.
        const bool recalled = f.runUntil([&] { return f.messages().state()[0].isDeleted; });
        QVERIFY(recalled);
        QVERIFY(f.snack().isEmpty());
    }

    // The local delete: the row goes at once, the burst plays in the middle
    // of the window and removes itself.
    void deleteLeavesABurstThatRemovesItself() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("one"));
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("two"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        const MessageItem newest = f.messages().state().first();
        page->_showMessageOptions(newest, QPoint(200, 200));
        MessageContextMenu *menu = page->messageMenu();
        f.rig.sched->advance(kMenuOpenRun);
        clickAt(menu, menu->itemRect(itemIndex(menu, QStringLiteral("删除"))).center());
        f.rig.sched->advance(kMenuOpenRun);
        QVERIFY(f.runUntil([&] { return f.messages().state().size() == 1; }, 5));
        QCOMPARE(page->overlayEntryCount(), 1);
        MessageDeleteAnimation *burst = nullptr;
        // dynamic_cast picks the burst out of the window's widgets by its C++ type, without
        // relying on an object name. The overlay count of 1 checked above means there is a single
        // entry to find.
        for (QWidget *child : f.window->findChildren<QWidget *>())
            if (auto *b = dynamic_cast<MessageDeleteAnimation *>(child)) burst = b;
        QVERIFY(burst);
        double cx = 0;
        for (const auto &p : burst->particles()) cx += p.x;
        // Single particles may fly anywhere; it is their average x that must be near the middle.
        // In a window 800 px wide, for example, it has to lie between 360 and 440.
        QVERIFY(std::abs(cx / burst->particles().size() - f.window->width() / 2.0) <= 40);
        f.rig.sched->advance(MessageDeleteAnimation::kDurationMs + ui::Animator::kFrameMs);
        // Widgets released with deleteLater go away only when their DeferredDelete events are
        // delivered. Sending these here completes the removal before the entries are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(page->overlayEntryCount(), 0);
        QCOMPARE(f.rig.server().requestCount(QStringLiteral("/message/delete")), 0); // this device only
    }

    // Pinning asks first: cancelling sends nothing; confirming pins.
    void pinAsksFirst() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        f.rig.server().addMessage(chat, f.rig.bob.id, QStringLiteral("keep this"));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        // Returns null at whichever step fails: no menu, no pin item or no dialog. The second
        // advance is needed because the item runs only after the menu has closed, and only then
        // can the dialog exist.
        const auto choosePin = [&]() -> QWidget * {
            page->_showMessageOptions(f.messages().state().first(), QPoint(200, 200));
            MessageContextMenu *menu = page->messageMenu();
            if (!menu) return nullptr;
            f.rig.sched->advance(kMenuOpenRun);
            const int pin = itemIndex(menu, QStringLiteral("置顶"));
            if (pin < 0) return nullptr;
            clickAt(menu, menu->itemRect(pin).center());
            f.rig.sched->advance(kMenuOpenRun);
            f.settle();
            return f.window->findChild<QWidget *>(QStringLiteral("pinConfirmDialog"));
        };
        QWidget *dialog = choosePin();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        // Waits for the dialog to be really gone; otherwise the second round could find the
        // cancelled one by the same object name.
        QVERIFY(f.runUntil([&] { return !f.window->findChild<QWidget *>(QStringLiteral("pinConfirmDialog")); }));
        QCOMPARE(f.rig.server().requestCount(QStringLiteral("/message/pin")), 0);
        QVERIFY(f.snack().isEmpty());

        dialog = choosePin();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QVERIFY(f.runUntil([&] { return f.snack() == QStringLiteral("已置顶"); }));
        // The server's count covers the whole test, so 1 means that confirming sent one request
        // and cancelling added none.
        QCOMPARE(f.rig.server().requestCount(QStringLiteral("/message/pin")), 1);
    }
    // ---- forwarding and multi-select

    // Three selected, one deleted meanwhile: the sheet offers the other
    // chats only, forwards the two that remain in the order they were sent
    // (oldest first), counts them in the toast and ends the selection.
    void multiForwardCountsAndExits() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        const QString other = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.carol.id);
        f.rig.server().addMessage(other, f.rig.carol.id, QStringLiteral("hey"));
        for (const char *t : {"one", "two", "three"}) f.rig.server().addMessage(chat, f.rig.bob.id, QString::fromUtf8(t));
        f.rig.load();
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        // Messages were added as "one", "two", "three", so msgs[2] is "one" and msgs[0] is
        // "three". The list is a copy, and its ids stay usable after "two" is deleted from the
        // state.
        const QList<MessageItem> msgs = f.messages().state().toList(); // newest first
        QCOMPARE(msgs.size(), 3);
        page->_showMessageOptions(msgs[2], QPoint(200, 200));
        MessageContextMenu *menu = page->messageMenu();
        f.rig.sched->advance(kMenuOpenRun);
        // Choosing this item enters selection mode with the message the menu was opened on already
        // selected. That is why two toggles are enough to reach a count of 3.
        clickAt(menu, menu->itemRect(itemIndex(menu, QStringLiteral("选择"))).center());
        f.rig.sched->advance(kMenuOpenRun);
        QVERIFY(page->isSelectionMode());
        page->_toggleMessageSelection(msgs[1].id);
        page->_toggleMessageSelection(msgs[0].id);
        QCOMPARE(page->selectionBar()->countText(), QStringLiteral("已选择 3 条消息"));
        QVERIFY(page->selectionBar()->isVisible());
        QVERIFY(!page->composer()->isVisible());
        // Deleted by another action meanwhile.
        page->_deleteMessageLocally(msgs[1].id);
        QVERIFY(f.runUntil([&] { return f.messages().state().size() == 2; }, 5));

        QTest::mouseClick(page->selectionBar()->forwardButton(), Qt::LeftButton);
        f.settle();
        auto *sheet = f.window->findChild<ForwardSheet *>(QStringLiteral("forwardSheet"));
        QVERIFY(sheet);
        // Three ids were picked but "two" no longer exists, so the title, the requests and the
        // toast must agree on 2.
        QCOMPARE(sheet->title(), QStringLiteral("转发 2 条消息到..."));
        QCOMPARE(sheet->rows().size(), 1); // the open chat is left out
        QCOMPARE(sheet->rows()[0].id, other);
        // Gives the sheet time on the fake clock to open before the row's position is read and
        // clicked.
        f.rig.sched->advance(400);
        const QPoint onRow = sheet->list()->rowRect(0).center();
        // The row's rectangle is used as a position in the viewport, the widget that takes mouse
        // input in a scrolling view.
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, onRow);
        // Selection mode ends as the last visible step of a forward, so the logged requests are
        // read only after it.
        QVERIFY(f.runUntil([&] { return !page->isSelectionMode(); }));
        const QList<testserver::LoggedRequest> forwards = f.rig.server().requests(QStringLiteral("/message/forward"));
        QCOMPARE(forwards.size(), 2);
        // A body without this field gives an empty string, which then fails the comparison with a
        // message id.
        const auto sourceOf = [](const testserver::LoggedRequest &r) {
            return QJsonDocument::fromJson(r.body).object().value(QStringLiteral("source_msg_id")).toString();
        };
        QCOMPARE(sourceOf(forwards[0]), msgs[2].id);
        QCOMPARE(sourceOf(forwards[1]), msgs[0].id);
        auto *toast = f.window->findChild<TopToast *>(QStringLiteral("topToast"));
        QVERIFY(toast);
        QCOMPARE(toast->message(), QStringLiteral("已转发 2 条消息到 ") + sheet->rows().value(0).name);
        // The text on show equals the full message, so the chat name was not shortened.
        QCOMPARE(toast->shownText(), toast->message());
        QVERIFY(page->selectionBar()->isHidden());
        QVERIFY(page->composer()->isVisible());
    }

    // The forward toast shows a short chat name whole where the window has
    // room for it.
    void forwardToastShowsAFittingNameWhole_data() {
        // The names differ in how wide their characters are. The emoji also takes two QChar units,
        // so that name has five visible characters but a QString size of 6; a limit counted in
        // units would treat it differently.
        QTest::addColumn<QString>("name");
        QTest::newRow("five characters") << QStringLiteral("产品讨论组");
        QTest::newRow("five letters") << QStringLiteral("Alpha");
        QTest::newRow("mixed") << QStringLiteral("测试群ab");
        QTest::newRow("with an emoji") << QStringLiteral("🎉派对小组");
    }
    void forwardToastShowsAFittingNameWhole() {
        QFETCH(QString, name);
        // Both wordings are tried because the counted one is longer and leaves less room for the
        // name. The toast is built without a parent and sized by hand, so the fit depends only on
        // the text and the 800 px width.
        for (const QString &text : {QStringLiteral("已转发到 ") + name, QStringLiteral("已转发 3 条消息到 ") + name}) {
            TopToast toast(text, false, {});
            toast.resize(800, 600);
            QCOMPARE(toast.shownText(), text);
        }
    }

    // The delete dialog: cancel keeps the selection; "删除" ends it and
    // removes the messages on this device.
    void deleteDialogKeepsTheSelectionOnCancel() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        for (const char *t : {"one", "two", "three"}) f.rig.server().addMessage(chat, f.rig.bob.id, QString::fromUtf8(t));
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        const QList<MessageItem> msgs = f.messages().state().toList();
        // Selects the newest and the oldest message and leaves the middle one out, so the survivor
        // at the end shows that the selected ids were removed and not simply the first two rows.
        page->_enterSelectionMode(msgs[0]);
        page->_toggleMessageSelection(msgs[2].id);
        // Used twice, which works only because cancelling leaves the selection bar in place with
        // its delete button.
        const auto openDialog = [&]() -> QWidget * {
            QTest::mouseClick(page->selectionBar()->deleteButton(), Qt::LeftButton);
            f.settle();
            return f.window->findChild<QWidget *>(QStringLiteral("deleteSelectedDialog"));
        };
        QWidget *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("deleteTitle"))->text(), QStringLiteral("删除 2 条消息"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QVERIFY(f.runUntil([&] { return !f.window->findChild<QWidget *>(QStringLiteral("deleteSelectedDialog")); }));
        QVERIFY(page->isSelectionMode());
        // The comparison includes order: ids are kept in the order they were selected. Together
        // with the size of 3 below, it shows that cancelling changed neither the selection nor the
        // messages.
        QCOMPARE(page->selectedMessageIds(), (QList<QString>{msgs[0].id, msgs[2].id}));
        QCOMPARE(f.messages().state().size(), 3);

        dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QVERIFY(f.runUntil([&] { return f.messages().state().size() == 1; }));
        QVERIFY(!page->isSelectionMode());
        QCOMPARE(f.messages().state()[0].id, msgs[1].id);
    }
    // ---- the pinned-message strip

    // Three pins: the strip starts on the third and every tap jumps to the
    // pin on show, then shows the one before it, wrapping round.
    void pinnedBarCyclesAndJumps() {
        PageRig f;
        QVERIFY(f.start());
        const QString chat = f.rig.server().createPrivateChat(f.rig.alice.id, f.rig.bob.id);
        QStringList ids;
        for (const char *t : {"first", "second", "third", "fourth"})
            ids << QString::fromStdString(f.rig.server().addMessage(chat, f.rig.bob.id, QString::fromUtf8(t))["msg_id"].get<std::string>());
        // The pins are written straight into the server's store before the page opens, so the page
        // finds them on loading without a pin request. The fourth message stays unpinned, which
        // keeps the newest message apart from the pins.
        f.rig.server().store().chat(chat)->pins = QStringList{ids[2], ids[1], ids[0]};
        ChatDetailPage *page = f.open(chat, ChatType::private_);
        QVERIFY(f.loaded());
        auto *bar = page->pinnedBarSlot()->findChild<PinnedMessageBar *>(QStringLiteral("pinnedMessageBar"));
        QVERIFY(bar);
        // Visible is not enough: the taps below aim at half the full height, so the strip must
        // have finished growing.
        QVERIFY(f.runUntil([&] { return bar->isVisible() && bar->height() == PinnedMessageBar::kHeight; }));
        auto pins = f.rig.c->peek(pinnedMessagesProvider, chat);
        QCOMPARE(pins->state().size(), 3);
        QCOMPARE(bar->title(), QStringLiteral("置顶消息  #3"));
        QStringList titles, jumped;
        for (int tap = 0; tap < 3; ++tap) {
            // Read before the tap, because the tap moves the index on. The first tap jumps to
            // index 2 and the title turns to #2, the second to index 1 and #1, the third to index
            // 0 and back to #3.
            const QString onShow = pins->state()[bar->shownIndex()].id;
            // Aims at the left part of the strip, away from the action button, which opens the
            // list sheet instead.
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(60, PinnedMessageBar::kHeight / 2));
            // Waiting for the highlight ties each tap to its own jump before the next one is sent.
            QVERIFY(f.runUntil([&] { return page->highlight() && page->highlight()->first == onShow; }));
            jumped << onShow;
            titles << bar->title();
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("置顶消息  #2"), QStringLiteral("置顶消息  #1"),
                                      QStringLiteral("置顶消息  #3")}));
        QCOMPARE(jumped, (QStringList{pins->state()[2].id, pins->state()[1].id, pins->state()[0].id}));

        // The list sheet: the last pin first; "取消全部" for the chat's own user.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionButtonRect().center());
        f.settle();
        // Casting a null pointer gives null again, so the check below still catches a sheet that
        // did not open.
        auto *sheet = static_cast<PinnedListSheet *>(bar->pinnedListSheet());
        QVERIFY(sheet);
        QCOMPARE(sheet->rows().size(), 3);
        QCOMPARE(sheet->rows().first().id, pins->state().last().id);
        QVERIFY(sheet->unpinAllButton());
        QTest::mouseClick(sheet->unpinAllButton(), Qt::LeftButton);
        // The pins empty first and the strip hides afterwards, so the two are awaited separately.
        QVERIFY(f.runUntil([&] { return pins->state().isEmpty(); }));
        QVERIFY(f.runUntil([&] { return bar->isHidden(); }));
    }
};

LIRUNE_TEST_MAIN(MessageActionsTest)
#include "message_actions_test.moc"
