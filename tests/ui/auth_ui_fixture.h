#pragma once

// The signed-out pages against the test backend in the light theme: a
// container whose sign-in service has restored (signed out), the router on a root view with an
// overlay layer, the fake clock, and helpers to drive widgets by name.
#include "backend_fixture.h"
#include "core/di/app_container.h"
#include "core/i18n/language_notifier.h"
#include "core/router/app_router.h"
#include "core/services/api/auth_service.h"
#include "core/services/device_service.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "fake_scheduler.h"
#include "shared/widgets/haptic_feedback.h"

#include <QCoroTask>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace lirune::test {

// Replaces a field's text as a user would: select all, delete, type (an input
// method commits text beyond ASCII).
inline void typeInto(QLineEdit *field, const QString &text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(field, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(field, &commit);
    }
}

struct AuthUi {
    FakeScheduler clock;
    BackendFixture be;
    std::unique_ptr<AppContainer> container;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<QWidget> root;
    ui::OverlayHost *overlay = nullptr;
    ui::Navigator *nav = nullptr;
    i18n::AppLanguage startLanguage; // the stored choice the application starts with

    bool start(QSize size = {1200, 800}) {
        if (!be.start()) return false;
        Preferences::instance().clear();
        if (startLanguage.value() != i18n::AppLanguage::zhCN)
            Preferences::instance().setString(QString::fromLatin1(i18n::LanguageNotifier::kPreferenceKey),
                                              startLanguage.code());
        theme::AppTheme::apply(theme::AppTheme::light()); // the look the application gives its widgets
        DeviceService::resetMemosForTests();
        HapticFeedback::resetCounts();
        container = std::make_unique<AppContainer>();
        AppContainer::setCurrent(container.get());
        auto auth = container->read(authServiceProvider);
        QCoro::waitFor(auth->waitForRestore());
        root = std::make_unique<QWidget>();
        auto *col = new QVBoxLayout(root.get());
        col->setContentsMargins(0, 0, 0, 0);
        overlay = new ui::OverlayHost(root.get());
        router = container->read(router::appRouterProvider);
        nav = router->navigator();
        col->addWidget(nav);
        root->resize(size);
        root->show();
        settle();
        return true;
    }

    ~AuthUi() {
        root.reset();
        if (router) router->dispose();
        router.reset();
        container.reset();
        AppContainer::setCurrent(nullptr);
    }

    // Ends running transitions and lets posted work run.
    void settle() {
        clock.flush();
        if (nav) nav->finishTransition();
        QCoreApplication::processEvents();
    }

    QString location() const { return router->currentLocation(); }
    QWidget *top() const { return nav->topPage(); }
    template <typename T>
    T *page() const {
        return dynamic_cast<T *>(nav->topPage());
    }
    template <typename T = QWidget>
    T *find(const QString &name) const {
        return root->findChild<T *>(name);
    }
    AuthService &auth() { return *container->read(authServiceProvider); }
    void setLanguage(i18n::AppLanguage language) {
        QCoro::waitFor(container->read(i18n::languageProvider)->setLanguage(language));
    }
};

} // namespace lirune::test
