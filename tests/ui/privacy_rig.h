/*
 * Builds the whole desktop home around a chat-list test rig, so that a settings page is driven
 * through real widgets and its requests land on a local test server. Tests call start(), adjust
 * the fake biometrics or server, then openPanel(); before that the widget lookups return null.
 * Widgets are found by object name below the navigator. Time is a fake clock that moves when a
 * helper advances it, which is why closing a modal and waiting for a retry have helpers of their
 * own.
 */
#pragma once

// The desktop home of a signed-in alice against the test backend, with a
// settings panel open, for the privacy, devices and security tests.
#include "core/platform/device_owner_auth.h"
#include "core/platform/platform_registry.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/navigator.h"
#include "core/ui/overlay_host.h"
#include "features/home/pages/home_desktop_page.h"
#include "features/settings/pages/devices_page.h"
#include "features/settings/pages/privacy_settings_page.h"
#include "features/settings/widgets/selection_sheet.h"
#include "integration/chat_list_rig.h"
#include "server/json.h"
#include "shared/desktop/desktop_selection.h"

#include <QAbstractButton>
#include <QLabel>

namespace lirune::test {

// Biometrics as the test says: a reader or none, and the outcome of a verification.
class FakeBiometrics final : public platform::DeviceOwnerAuth {
public:
    bool present = false;
    platform::BiometricOutcome outcome = platform::BiometricOutcome::verified;
    // One entry for each verification asked for, so its size also tells how often the user was
    // prompted.
    QStringList reasons;
    QCoro::Task<bool> isBiometricHardwarePresent() override { co_return present; }
    // Ends without suspending, so the outcome is there as soon as the caller awaits it; this is
    // also why cancelling has nothing to do.
    QCoro::Task<platform::BiometricOutcome> authenticateBiometric(QString reason) override {
        reasons << reason;
        co_return outcome;
    }
    void cancelAuthentication() override {}
};

// Wraps data in the envelope of a successful answer, with code 0.
inline QByteArray privacyOkBody(const Json &data) {
    return QByteArray::fromStdString(Json{{"code", 0}, {"message", "success"}, {"data", data}}.dump());
}

struct PrivacyRig {
    // Declared first, so it is destroyed last: the widgets below use its container until they are
    // gone.
    ChatListRig rig;
    std::shared_ptr<FakeBiometrics> biometrics = std::make_shared<FakeBiometrics>();
    std::unique_ptr<ui::Navigator> nav;
    HomeDesktopPage *page = nullptr; // on nav's stack
    std::unique_ptr<ui::OverlayHost> overlay;

    // Alice signed in and connected; `before` runs before the home is built.
    bool start(const std::function<void(PrivacyRig &)> &before = {}) {
        test::openLocalDatabase();
        if (!rig.start()) return false;
        // Registered before the home is built, so that the page finds this fake when it asks for a
        // reader.
        platform::PlatformRegistry::instance().registerPlugin(biometrics);
        AppContainer::setCurrent(rig.c.get());
        if (before) before(*this);
        return true;
    }
    // The home with a settings panel open.
    bool openPanel(DesktopPanelType type) {
        nav = std::make_unique<ui::Navigator>();
        page = new HomeDesktopPage(*rig.c);
        (void)nav->push(page, ui::PageKind::none);
        overlay = std::make_unique<ui::OverlayHost>(nav.get());
        nav->resize(1200, 800);
        nav->show();
        desktop::switchTab(c(), kTabMe);
        desktop::openPanel(c(), {type, desktopPanelTypeName(type)});
        settle();
        return true;
    }
    // The overlay was built on the navigator, so it goes first. The body runs before the members
    // are destroyed, so the container is still alive while the widgets go.
    ~PrivacyRig() {
        overlay.reset();
        nav.reset();
        AppContainer::setCurrent(nullptr);
    }
    void settle() { rig.settle(); }
    AppContainer &c() { return *rig.c; }
    testserver::TestServer &server() { return rig.server(); }
    template <typename T>
    T *named(const char *name) {
        // Hidden widgets are found too, and the cast is unchecked.
        return nav ? static_cast<T *>(nav->findChild<QWidget *>(QString::fromLatin1(name))) : nullptr;
    }
    PrivacySettingsPage *privacy() { return named<PrivacySettingsPage>("privacySettingsPage"); }
    DevicesPage *devices() { return named<DevicesPage>("devicesPage"); }
    SelectionSheet *sheet() { return named<SelectionSheet>("selectionSheet"); }
    QWidget *confirm() { return named<QWidget>("confirmDialog"); }
    // Clicks a button of the confirmation on screen; answer() also waits until no modal is left.
    bool click(bool yes) {
        QWidget *box = confirm();
        if (!box) return false;
        auto *b = box->findChild<QAbstractButton *>(yes ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"));
        if (!b) return false;
        b->click();
        settle();
        return true;
    }
    bool answer(bool yes) { return click(yes) && noModal(); }
    QStringList confirmTexts() {
        QStringList out;
        if (QWidget *box = confirm())
            for (QLabel *l : box->findChildren<QLabel *>()) out << l->text();
        return out;
    }
    void tap(QWidget *w, QPoint at = {}) {
        // QPoint(0, 0) counts as null, so a tap at the top left corner lands in the centre
        // instead.
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        settle();
    }
    bool noModal() {
        // Up to 40 steps of 50 ms, 2 seconds of fake time. A closed modal is still found by name
        // until it is deleted, hence the explicit run of deferred deletes. False means a modal
        // stayed open, which some tests expect.
        for (int i = 0; i < 40 && (named<QWidget>("modalBottomSheet") || named<QWidget>("modalDialog")); ++i) {
            rig.sched->advance(50);
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return !named<QWidget>("modalBottomSheet") && !named<QWidget>("modalDialog");
    }
    QString bar() { return ui::MessageBar::currentText(nav.get()); }
    bool waitFor(const std::function<bool()> &condition) {
        return ChatListRig::waitUntil([&] {
            settle();
            return condition();
        });
    }
    // Like waitFor, moving the fake clock on so that request retries go out.
    bool waitAdvancing(const std::function<bool()> &condition) {
        // Every poll adds 250 ms of fake time; a plain waitFor would never reach a retry that is
        // due later on that clock.
        return ChatListRig::waitUntil([&] {
            rig.sched->advance(250);
            settle();
            return condition();
        });
    }
    Json lastBody(const QString &path, const QByteArray &method) {
        // Null Json when no such request was made.
        const auto r = server().lastRequest(path, method);
        return r ? Json::parse(r->body.toStdString()) : Json();
    }
};

} // namespace lirune::test
