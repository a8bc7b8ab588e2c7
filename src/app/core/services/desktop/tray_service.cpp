/*
 * Puts an icon in the desktop's tray and turns what happens on it into calls on WindowService.
 * initialize() sets icon, tool tip and menu in turn and then subscribes; a step that fails with no
 * fallback throws into one catch, which leaves isInitialized() false so that a later call can try
 * again. Events arrive in _onEvent, which toggles the window, pops up the menu or looks the
 * clicked id up in _menu. A language change sets the menu anew and replaces _menu with it.
 */
#include "core/services/desktop/tray_service.h"

#include "core/constants/app_identity.h"
#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/language_notifier.h"
#include "core/log/log.h"
#include "core/platform/platform_registry.h"
#include "core/services/desktop/window_service.h"

#include <QFile>
#include <QImage>
#include <memory>
#include <stdexcept>

namespace lirune {
namespace {

std::unique_ptr<TrayService> &trayServiceSlot() {
    static std::unique_ptr<TrayService> s;
    return s;
}

// Turns a failed result into an exception, so the first failure in initialize() skips the
// remaining steps.
void throwIfTrayFailed(const platform::TrayResult &r) {
    if (!r.ok) throw std::runtime_error(r.error.toStdString());
}

// The menu in the language now chosen.
QList<platform::TrayMenuItem> trayMenuEntries() {
    const i18n::AppLocalizations texts = i18n::currentTexts();
    const platform::TrayMenuItem separator{QString(), QStringLiteral("separator"), QString(), true};
    // The keys are the same in every language and only the labels are translated, so
    // onTrayMenuItemClick can compare keys whatever the menu says.
    return {
        {QStringLiteral("show"), QStringLiteral("normal"), texts.get(u"tray_show")},
        separator,
        {QStringLiteral("mute"), QStringLiteral("normal"), texts.get(u"tray_mute")},
        separator,
        {QStringLiteral("about"), QStringLiteral("normal"), texts.get(u"tray_about")},
        {QStringLiteral("exit"), QStringLiteral("normal"), texts.get(u"tray_exit")},
    };
}

} // namespace

TrayService &TrayService::instance() {
    if (!trayServiceSlot()) trayServiceSlot().reset(new TrayService());
    return *trayServiceSlot();
}

void TrayService::resetForTests() { trayServiceSlot().reset(new TrayService()); }

QCoro::Task<void> TrayService::initialize() {
    if (_initialized) co_return;
    try {
        auto *tray = platform::registry().get<platform::Tray>();
        if (!tray) throw std::runtime_error("tray is not available");
        throwIfTrayFailed(tray->ensureReady());

        // The logo from the application's assets; the desktop's application
        // icon when it cannot be read or set.
        QFile logo(QStringLiteral(":/") + QLatin1String(kIconAsset));
        QByteArray bytes;
        if (logo.open(QIODevice::ReadOnly)) bytes = logo.readAll();
        // A file that opens but does not decode as an image counts as unreadable; the || below
        // then skips setIcon and goes straight to the named icon.
        const bool readable = !bytes.isEmpty() && !QImage::fromData(bytes).isNull();
        if (!readable || !tray->setIcon(bytes).ok) {
            LOG_LINE("Tray", QStringLiteral("Icon not found at assets/logo.png, using fallback"));
            throwIfTrayFailed(tray->setIconNamed(QString::fromLatin1(kFallbackIcon)));
        }

        throwIfTrayFailed(tray->setToolTip(QString::fromLatin1(identity::kApplicationName)));

        QList<platform::TrayMenuItem> items = trayMenuEntries();
        throwIfTrayFailed(tray->setMenu(items));
        // Copied after setMenu, because the entries carry the tray's ids only from then on.
        _menu = items;

        // Subscribed once _menu is filled, so the first click can already be matched to an entry.
        _events = tray->onEvent([this](platform::TrayEvent e, int id) { _onEvent(e, id); });
        _followLanguage();
        _initialized = true;
        LOG_LINE("Tray", QStringLiteral("Initialized"));
    } catch (const std::exception &e) {
        LOG_LINE("Tray", QStringLiteral("Failed to initialize: ") + QString::fromUtf8(e.what()));
    }
}

void TrayService::_followLanguage() {
    AppContainer *container = AppContainer::current();
    // Without a container the menu keeps the language it was built in.
    if (!container) return;
    // TrayService is no QObject, so this one serves as the connection's context: destroying or
    // replacing it disconnects the lambda that captured this.
    _languageWatch = std::make_unique<QObject>();
    QObject::connect(container->read(i18n::languageProvider).get(), &i18n::LanguageNotifier::stateChanged,
                     _languageWatch.get(), [this] { _relabelMenu(); });
}

void TrayService::_relabelMenu() {
    auto *tray = platform::registry().get<platform::Tray>();
    if (!tray) return;
    QList<platform::TrayMenuItem> items = trayMenuEntries();
    const platform::TrayResult set = tray->setMenu(items);
    if (!set.ok) {
        LOG_LINE("Tray", QStringLiteral("Failed to update the menu: ") + set.error);
        // _menu keeps the entries and ids of the last menu that was set successfully.
        return;
    }
    _menu = items; // clicks name the entries by the ids of the menu now set
}

void TrayService::_onEvent(platform::TrayEvent event, int id) {
    switch (event) {
    case platform::TrayEvent::iconMouseDown: _toggleWindow(); break;
    case platform::TrayEvent::iconRightMouseDown:
        if (auto *tray = platform::registry().get<platform::Tray>()) tray->popUpContextMenu();
        break;
    case platform::TrayEvent::menuItemClick:
        // An id that matches no entry does nothing.
        for (const platform::TrayMenuItem &item : std::as_const(_menu)) {
            if (item.id == id) {
                onTrayMenuItemClick(item);
                break;
            }
        }
        break;
    // The press has already acted, so the release is ignored and one click toggles the window
    // once.
    case platform::TrayEvent::iconMouseUp:
    case platform::TrayEvent::iconRightMouseUp: break;
    }
}

void TrayService::onTrayMenuItemClick(const platform::TrayMenuItem &item) {
    WindowService &window = WindowService::instance();
    if (item.key == QLatin1String("show") || item.key == QLatin1String("about")) {
        (void)window.restoreFromTray();
    } else if (item.key == QLatin1String("exit")) {
        (void)window.close();
    }
    // "mute" has no action.
}

void TrayService::_toggleWindow() {
    WindowService &window = WindowService::instance();
    // Goes by the service's own flag and not by what is visible: a minimised window that was never
    // sent to the tray is hidden by the first click and shown by the second.
    if (window.isHiddenToTray()) (void)window.restoreFromTray();
    else (void)window.minimizeToTray();
}

} // namespace lirune
