#pragma once

#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "../integration/wallet_fixture.h"

#include <QWidget>
#include <memory>

namespace lirune::test {

// A wallet page's surroundings: Alice signed in against the test backend,
// her wallet, and a window with a navigator (a blank first page) and an
// overlay host to push pages and sheets into.
struct WalletPageRig {
    FakeScheduler clock;
    WalletFixture f;
    std::shared_ptr<WalletNotifier> wallet;
    QWidget root;
    ui::Navigator *nav = nullptr;

    bool start(int windowHeight = 900) {
        if (!f.start()) return false;
        wallet = std::make_shared<WalletNotifier>(f.alice_);
        root.resize(420, windowHeight);
        new ui::OverlayHost(&root);
        nav = new ui::Navigator(&root);
        nav->setGeometry(root.rect());
        (void)nav->push(new QWidget, ui::PageKind::none);
        root.show();
        return true;
    }
};

} // namespace lirune::test
