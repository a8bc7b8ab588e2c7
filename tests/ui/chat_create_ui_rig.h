#pragma once

// Alice signed in and connected (the conversation-state rig) with the home
// in a window that has its overlay layer and router; the fake clock moves
// only when a test advances it.
#include "core/router/app_router.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "integration/chat_list_rig.h"
#include "server/backend.h"

#include <QJsonDocument>
#include <QVBoxLayout>

namespace lirune::test {

struct ChatCreateUi {
    ChatListRig rig;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<QWidget> root;
    ui::Navigator *nav = nullptr;

    ~ChatCreateUi() {
        root.reset();
        if (router) router->dispose();
        router.reset();
        AppContainer::setCurrent(nullptr);
    }
    testserver::TestServer &server() { return rig.server(); }

    // `seed` runs on the backend before the chat list loads.
    bool start(const std::function<void()> &seed = {}) {
        if (!rig.start()) return false;
        if (seed) seed();
        rig.load();
        AppContainer::setCurrent(rig.c.get());
        root = std::make_unique<QWidget>();
        auto *col = new QVBoxLayout(root.get());
        col->setContentsMargins(0, 0, 0, 0);
        new ui::OverlayHost(root.get());
        router = rig.c->read(router::appRouterProvider);
        nav = router->navigator();
        col->addWidget(nav);
        root->resize(420, 800);
        root->show();
        router->go(QStringLiteral("/home"));
        settle();
        return true;
    }
    // Runs posted work and lets animations (sheets, message bars, pages) end.
    void settle() {
        rig.settle();
        rig.sched->advance(600);
        rig.settle();
        if (nav) nav->finishTransition();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool waitUntil(const std::function<bool()> &condition) {
        return ChatListRig::waitUntil([&] {
            rig.settle();
            return condition();
        });
    }
    QString bar() const { return ui::MessageBar::currentText(root.get()); }
    // The last request's body to `path`, with its keys in the order sent.
    Json lastBody(const QString &path, const QByteArray &method, QStringList *keys) {
        const auto req = server().lastRequest(path, method);
        if (!req) return Json();
        Json body = Json::parse(req->body.toStdString());
        for (auto it = body.begin(); it != body.end(); ++it) *keys << QString::fromStdString(it.key());
        return body;
    }
};

} // namespace lirune::test
