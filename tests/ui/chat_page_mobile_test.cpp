// The chat list page in its mobile layout against the test backend: row
// swipes and the long press, the edit mode (select all, mark read, the
// delete confirmation) and the chat preview's requests and closing.
#include "core/ui/overlay_host.h"
#include "core/ui/virtual_list.h"
#include "features/chat/pages/chat_page.h"
#include "features/chat/providers/chat_edit_mode_provider.h"
#include "features/chat/widgets/chat_list/chat_edit_bar.h"
#include "features/chat/widgets/chat_list/chat_list_rows.h"
#include "features/chat/widgets/chat_list/chat_page_bar.h"
#include "features/chat/widgets/chat_list/chat_preview_dialog.h"
#include "features/chat/widgets/chat_list/chat_row_swipe.h"
#include "features/chat/widgets/message_list/message_list_view.h"
#include "integration/chat_list_rig.h"
#include "shared/widgets/haptic_feedback.h"
#include "test_main.h"

#include <QMouseEvent>

using namespace lirune;
using test::ChatListRig;

namespace {

// The layer of type T on the window (these layers carry no meta-object,
// so findChild cannot tell them apart).
template <typename T>
T *layerOf(QWidget &window) {
    for (QWidget *w : window.findChildren<QWidget *>())
        if (auto *t = dynamic_cast<T *>(w); t && !t->isHidden()) return t;
    return nullptr;
}

struct MobileRig {
    ChatListRig rig;
    QWidget window;
    ui::OverlayHost *overlay = new ui::OverlayHost(&window);
    ChatPage *page = nullptr;
    QString withBob, team, quiet;

    MobileRig() { test::openLocalDatabase(); }
    ~MobileRig() {
        delete page;
        AppContainer::setCurrent(nullptr);
    }
    // Bob wrote in a private chat, Carol in "Team" (both unread), alice in "Quiet" (read).
    bool start(bool withChats = true) {
        if (!rig.start()) return false;
        AppContainer::setCurrent(rig.c.get());
        if (withChats) {
            quiet = rig.server().createGroup(rig.alice.id, {rig.bob.id}, QStringLiteral("Quiet"));
            rig.server().addMessage(quiet, rig.alice.id, QStringLiteral("mine"));
            team = rig.server().createGroup(rig.carol.id, {rig.alice.id}, QStringLiteral("Team"));
            rig.server().addMessage(team, rig.carol.id, QStringLiteral("first"));
            rig.server().addMessage(team, rig.carol.id, QStringLiteral("second"));
            rig.server().addMessage(team, rig.carol.id, QStringLiteral("third"));
            withBob = rig.server().createPrivateChat(rig.alice.id, rig.bob.id);
            rig.server().addMessage(withBob, rig.bob.id, QStringLiteral("hello"));
        }
        window.resize(390, 800);
        page = new ChatPage(*rig.c, false, &window);
        page->setGeometry(window.rect());
        window.show();
        rig.settle();
        const int rows = withChats ? 3 : 0;
        return ChatListRig::waitUntil([&] { return page->rowCount() == rows && rig.state().isInitialized; });
    }
    QPoint rowCentre(const QString &id) {
        const int row = page->rows()->indexOf(id);
        return page->list()->rowRect(row).center();
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QWidget *vp = page->list()->viewport();
        QMouseEvent e(type, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void drag(QPoint from, int dx) {
        press(from);
        for (int i = 1; i <= 5; ++i) mouse(QEvent::MouseMove, from + QPoint(dx * i / 5, 0), Qt::LeftButton);
        release(from + QPoint(dx, 0));
    }
    void tap(QPoint at) {
        press(at);
        release(at);
        rig.settle();
    }
    ChatPreviewDialog *preview() { return layerOf<ChatPreviewDialog>(window); }
    int count(const QString &path) { return rig.requests(path); }
};

} // namespace

class ChatPageMobileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::hookQtMessages(); }
    // Writes the page's actions queued on the database have finished before
    // the next test (and before the run's folder is removed at exit).
    void cleanup() { test::waitDb(localDatabase().clearAll()); }

    // A drag of 141 px to the left opens the row; a tap on it then closes it
    // without opening anything.
    void swipeOpensAndTapCloses() {
        MobileRig r;
        QVERIFY(r.start());
        const QPoint at = r.rowCentre(r.team);
        r.drag(at, -141);
        ChatRowSwipe *swipe = r.page->swipeOf(r.team);
        QVERIFY(swipe);
        QVERIFY(swipe->isOpen());
        r.rig.sched->advance(ChatRowSwipe::kAnimationMs + ui::Animator::kFrameMs);
        QCOMPARE(swipe->offset(), ChatRowSwipe::kOpen);
        r.tap(QPoint(40, at.y()));
        QVERIFY(!swipe->isOpen());
        r.rig.sched->advance(ChatRowSwipe::kAnimationMs + ui::Animator::kFrameMs);
        QCOMPARE(swipe->offset(), 0.0);
        // A drag of 140 px leaves the row closed.
        r.drag(at, -140);
        QVERIFY(!swipe->isOpen());
    }

    // The pin button of an open row pins the chat.
    void swipeButtonActs() {
        MobileRig r;
        QVERIFY(r.start());
        const QPoint at = r.rowCentre(r.withBob);
        r.drag(at, -200);
        r.rig.sched->advance(ChatRowSwipe::kAnimationMs + ui::Animator::kFrameMs);
        const int width = r.page->list()->viewport()->width();
        r.tap(QPoint(width - ChatRowSwipe::kButton * 2 + 10, at.y())); // third button: pin
        QVERIFY(r.rig.row(r.withBob)->isPinned);
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(QStringLiteral("/chat/{id}/pin")) == 1; }));
    }

    // A long press opens the preview with a heavy impact.
    void longPressPreviews() {
        MobileRig r;
        QVERIFY(r.start());
        HapticFeedback::resetCounts();
        r.press(r.rowCentre(r.team));
        r.rig.sched->advance(ChatPage::kLongPressMs - 1);
        QVERIFY(!r.preview());
        r.rig.sched->advance(1);
        QVERIFY(r.preview());
        QCOMPARE(HapticFeedback::count(HapticFeedback::heavyImpact), 1);
        r.release(r.rowCentre(r.team));
        QCOMPARE(r.preview()->chat().id, r.team);
    }

    // The preview of a group: messages of the server, oldest first, and no
    // presence request; its subtitle is the member count.
    void previewOfGroup() {
        MobileRig r;
        QVERIFY(r.start());
        const ChatItem team = *r.rig.row(r.team);
        r.rig.server().clearRequests();
        ChatPreviewDialog *dialog = r.page->showChatPreview(team);
        QVERIFY(dialog);
        QVERIFY(ChatListRig::waitUntil([&] { return !dialog->isLoading(); }));
        QCOMPARE(dialog->messages().size(), 3);
        QCOMPARE(dialog->messages().last().content, QStringLiteral("third"));
        QCOMPARE(dialog->messageList()->messages().first().content, QStringLiteral("third"));
        const auto request = r.rig.server().lastRequest(QStringLiteral("/message/list"));
        QVERIFY(request);
        QCOMPARE(request->query.queryItemValue(QStringLiteral("limit")), QStringLiteral("15"));
        QCOMPARE(request->query.queryItemValue(QStringLiteral("chat_id")), r.team);
        QCOMPARE(r.count(QStringLiteral("/user/{id}")), 0);
        QVERIFY(dialog->subtitle().text.endsWith(QStringLiteral(" 位成员")));
    }

    // A private chat whose row has no peer id asks for the user of the chat
    // id; an online peer reads "在线".
    void previewPresence() {
        MobileRig r;
        QVERIFY(r.start());
        ChatItem chat = *r.rig.row(r.withBob);
        QVERIFY(chat.targetId);
        r.rig.server().clearRequests();
        // Online, with a last sighting too: "在线" wins.
        r.rig.server().failNext("GET", QStringLiteral("/user/{id}"), 200,
                                QByteArray("{\"code\":0,\"message\":\"ok\",\"data\":{\"status\":1,"
                                           "\"last_seen\":\"2025-12-31T23:57:00Z\"}}"));
        ChatPreviewDialog *dialog = r.page->showChatPreview(chat);
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(QStringLiteral("/user/{id}")) == 1; }));
        QCOMPARE(r.rig.server().lastRequest(QStringLiteral("/user/{id}"))->apiPath, QStringLiteral("/user/") + *chat.targetId);
        QVERIFY(ChatListRig::waitUntil([&] { return dialog->subtitle().online; }));
        QCOMPARE(dialog->subtitle().text, QStringLiteral("在线"));
        dialog->closeWithAnimation();
        r.rig.sched->advance(ChatPreviewDialog::kAnimationMs + ui::Animator::kFrameMs);
        r.rig.settle();

        chat.targetId.reset();
        r.page->showChatPreview(chat);
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(QStringLiteral("/user/{id}")) == 2; }));
        QCOMPARE(r.rig.server().lastRequest(QStringLiteral("/user/{id}"))->apiPath, QStringLiteral("/user/") + r.withBob);
    }

    // A second close while closing returns at once and runs its action then;
    // the dialog goes once, after the animation, and runs the first action.
    void previewClosesOnce() {
        MobileRig r;
        QVERIFY(r.start());
        ChatPreviewDialog *dialog = r.page->showChatPreview(*r.rig.row(r.team));
        QPointer<ChatPreviewDialog> alive(dialog);
        r.rig.sched->advance(ChatPreviewDialog::kAnimationMs + ui::Animator::kFrameMs); // fully open
        QStringList ran;
        dialog->closeWithAnimation([&] { ran << QStringLiteral("first"); });
        dialog->closeWithAnimation([&] { ran << QStringLiteral("second"); });
        QCOMPARE(ran, QStringList{"second"});
        r.rig.sched->advance(ChatPreviewDialog::kAnimationMs + ui::Animator::kFrameMs);
        QCOMPARE(ran, (QStringList{"second", "first"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
    }

    // The preview's delete row closes it, then deletes the chat with "已删除".
    void previewMenuDeletes() {
        MobileRig r;
        QVERIFY(r.start());
        ChatPreviewDialog *dialog = r.page->showChatPreview(*r.rig.row(r.team));
        r.rig.sched->advance(ChatPreviewDialog::kAnimationMs + ui::Animator::kFrameMs);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->menuRowRect(3).center());
        QVERIFY(r.rig.row(r.team));
        r.rig.sched->advance(ChatPreviewDialog::kAnimationMs + ui::Animator::kFrameMs);
        r.rig.settle();
        QVERIFY(!r.rig.row(r.team));
    }

    // With no rows the select-all text reads "取消全选", and a tap keeps the
    // empty choice.
    void selectAllWithoutRows() {
        MobileRig r;
        QVERIFY(r.start(false));
        r.page->toggleEditMode();
        QVERIFY(r.page->isEditing());
        QCOMPARE(r.page->bar()->trailingTextButton()->text(), QStringLiteral("取消全选"));
        QCOMPARE(r.page->bar()->title(), QStringLiteral("选择聊天"));
        r.page->selectAll();
        QVERIFY(r.page->selectedChatIds().isEmpty());
        QCOMPARE(r.page->bar()->trailingTextButton()->text(), QStringLiteral("取消全选"));
    }

    // Choosing every row one by one turns the text to "取消全选"; the title
    // counts; select-all then empties the choice.
    void chooseRowsOneByOne() {
        MobileRig r;
        QVERIFY(r.start());
        r.page->toggleEditMode();
        QCOMPARE(r.page->bar()->trailingTextButton()->text(), QStringLiteral("全选"));
        QVERIFY(!r.page->editBar()->markReadButton()->isEnabled());
        for (int row = 0; row < 3; ++row) r.tap(r.page->list()->rowRect(row).center());
        QCOMPARE(r.page->selectedChatIds().size(), 3);
        QCOMPARE(r.page->bar()->title(), QStringLiteral("已选择 3"));
        QCOMPARE(r.page->bar()->trailingTextButton()->text(), QStringLiteral("取消全选"));
        QVERIFY(r.page->editBar()->markReadButton()->isEnabled());
        r.page->selectAll();
        QVERIFY(r.page->selectedChatIds().isEmpty());
        // Leaving and entering the mode starts with an empty choice.
        r.page->selectAll();
        r.page->toggleEditMode();
        r.page->toggleEditMode();
        QVERIFY(r.page->selectedChatIds().isEmpty());
    }

    // Mark read asks only for unread chats still in the list, then leaves the mode.
    void markRead() {
        MobileRig r;
        QVERIFY(r.start());
        r.page->toggleEditMode();
        r.page->toggleChosen(r.quiet); // already read
        r.page->toggleChosen(r.team);  // unread
        r.page->toggleChosen(r.withBob);
        r.rig.list()->removeChat(r.withBob); // gone meanwhile
        r.rig.settle();
        r.page->markSelectedAsRead();
        QVERIFY(!r.page->isEditing());
        QVERIFY(r.page->selectedChatIds().isEmpty());
        QCOMPARE(r.rig.row(r.team)->unreadCount, 0);
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(QStringLiteral("/chat/{id}/toggle-unread")) == 1; }));
        r.rig.settle();
        QCOMPARE(r.rig.server().lastRequest(QStringLiteral("/chat/{id}/toggle-unread"))->apiPath,
                 QStringLiteral("/chat/") + r.team + QStringLiteral("/toggle-unread"));
    }

    // The confirmation counts the chosen chats; cancel keeps the mode and the
    // choice; delete hides them on the server and leaves the mode.
    void deleteConfirmation() {
        MobileRig r;
        QVERIFY(r.start());
        r.page->toggleEditMode();
        r.page->toggleChosen(r.team);
        r.page->toggleChosen(r.quiet);
        r.page->deleteSelected();
        r.rig.sched->advance(400); // the dialog has come in
        r.rig.settle();
        auto *confirm = layerOf<ChatDeleteConfirm>(r.window);
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("删除 2 个聊天？"));
        QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
        r.rig.sched->advance(400);
        r.rig.settle();
        QVERIFY(r.page->isEditing());
        QCOMPARE(r.page->selectedChatIds(), (QStringList{r.team, r.quiet}));
        QCOMPARE(r.count(QStringLiteral("/chat/{id}/hide")), 0);

        r.page->deleteSelected();
        r.rig.sched->advance(400);
        r.rig.settle();
        confirm = layerOf<ChatDeleteConfirm>(r.window);
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        r.rig.sched->advance(400);
        r.rig.settle();
        QVERIFY(!r.page->isEditing());
        QVERIFY(ChatListRig::waitUntil([&] { return r.count(QStringLiteral("/chat/{id}/hide")) == 2; }));
        QVERIFY(ChatListRig::waitUntil([&] { return r.page->rowCount() == 1; }));
    }
};

LIRUNE_TEST_MAIN(ChatPageMobileTest)
#include "chat_page_mobile_test.moc"
