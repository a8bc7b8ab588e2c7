/*
 * Test fixture that puts a conversation page in a real window and drives it on the scheduler's
 * clock. Call `start()` first, since it builds the window and navigator that `open()` puts the
 * page into; `loaded()` and `runUntil()` then wait for results, and `startJob()` lets a coroutine
 * run while the test keeps moving the clock.
 */
#pragma once

#include "../integration/chat_list_rig.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "features/chat/pages/chat_detail_page.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_provider.h"

#include <QTest>
#include <QVBoxLayout>

namespace lirune::test {

// Alice signed in with her conversation screen in a window: an overlay host
// (message bars) over a navigator holding the page.
struct PageRig {
    ChatListRig rig;
    std::unique_ptr<QWidget> window;
    ui::Navigator *nav = nullptr;
    // Becomes null when the page is destroyed, so `loaded()` can test it safely.
    QPointer<ChatDetailPage> page;

    bool start() {
        if (!rig.start()) return false;
        AppContainer::setCurrent(rig.c.get());
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new ui::Navigator(window.get());
        layout->addWidget(nav);
        new ui::OverlayHost(window.get());
        nav->push(new QWidget, ui::PageKind::none); // the page below
        window->show();
        return true;
    }
    ~PageRig() {
        // The widgets go first, while the container is still current; settling then lets work they
        // left behind finish before it is cleared.
        window.reset();
        settle();
        AppContainer::setCurrent(nullptr);
    }
    ChatDetailPage *open(const QString &chatId, ChatType type, bool embedded = false,
                         const QString &jumpTo = QString()) {
        auto *p = new ChatDetailPage(chatId, QStringLiteral("Bob"), std::nullopt, type, std::nullopt, embedded);
        // Set before the page is shown or pushed, so the jump target is in place when loading
        // begins.
        if (!jumpTo.isEmpty()) p->jumpToOnLoad(jumpTo);
        page = p;
        if (embedded) {
            p->setParent(window.get());
            p->resize(700, 600);
            p->show();
        } else {
            (void)nav->push(p, ui::PageKind::none);
        }
        settle();
        return p;
    }
    bool loaded() {
        return ChatListRig::waitUntil([&] {
            settle();
            return page && page->initialLoadDone();
        }, 10000);
    }
    void settle() { rig.settle(); }
    // Moves the clock a frame at a time while the event loop runs, until `done`.
    bool runUntil(const std::function<bool()> &done, int maxFrames = 400) {
        // The default 400 frames of 16 ms move the clock by at most 6400 ms.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            rig.sched->advance(16);
            QTest::qWait(2); // the backend and the database answer in real time
        }
        // The last advance may have met the condition.
        return done();
    }
    QString snack() { return ui::MessageBar::currentText(window.get()); }
    MessageListNotifier &messages() { return *rig.c->peek(messageListProvider, page->chatId()); }
};

// The returned flag turns true only if the task finishes without throwing.
inline std::shared_ptr<bool> startJob(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    // Task and flag are parameters, not captures, so they live in the coroutine's frame after this
    // function returns.
    [](QCoro::Task<void> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    }(std::move(task), done);
    return done;
}


} // namespace lirune::test
