/*
 * Shows the devices signed in to the account, ends the session of one or of all others, and logs
 * this one out. _loadDevices() fetches the list into _devices and _current, and rebuild() draws
 * the page from these and the _loading and _loggingOut flags. Actions change that state first and
 * then call rebuild(), which makes the rows for other devices anew. The network and dialog steps
 * are coroutines that can outlive the page, so each holds a QPointer to it and checks that after
 * an await before touching a member.
 */
#include "features/settings/pages/devices_page.h"

#include "core/async/scheduler.h"
#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/i18n/live_texts.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_response.h"
#include "core/services/api/auth_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/modal_route.h"
#include "core/ui/pull_indicator.h"
#include "core/ui/pull_to_refresh.h"
#include "core/utils/path_segment.h"
#include "features/chat/providers/chat_list_notifier.h"
#include "features/settings/providers/app_version_provider.h"
#include "features/settings/settings_texts.h"
#include "features/settings/widgets/logout_confirm_card.h"
#include "features/settings/widgets/settings_list_parts.h"
#include "features/settings/widgets/settings_page_frame.h"
#include "shared/providers/contact_list_notifier.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/page_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lirune {

namespace {

// Reads the language at the moment of the call. Code that shows a message after an await calls
// this again, so that the text follows a language change made in the meantime.
i18n::AppLocalizations devicesTexts(AppContainer &c) {
    return i18n::AppLocalizations(c.read(i18n::languageProvider)->state());
}

// There is no default case, so a compiler that warns about switches can point out a new
// enumerator. The generic icon, and a value outside the enum, end at the return below the switch.
LineIcon devicesPageIcon(device_texts::DeviceIcon icon) {
    switch (icon) {
    case device_texts::DeviceIcon::phone:
    case device_texts::DeviceIcon::androidPhone: return LineIcon::phone;
    case device_texts::DeviceIcon::globe: return LineIcon::globe;
    case device_texts::DeviceIcon::computer: return LineIcon::computer;
    case device_texts::DeviceIcon::generic: break;
    }
    return LineIcon::devices;
}

// A failure with no answer from the server at all (the request's exception).
bool devicesNoAnswer(const ApiResponse<Json> &r) { return r.code != 0 && r.httpStatus == 0; }

} // namespace

// Builds the fixed widgets once; later changes go through rebuild(). The widgets that rebuild()
// uses must exist before the first call near the end, so add new ones above it.
DevicesPage::DevicesPage(AppContainer &container, bool isDesktop, QWidget *parent)
    : QWidget(parent), _container(container), _desktop(isDesktop),
      _appLabel(settings_texts::versionFooter(builtPackageInfo())) {
    setObjectName(QStringLiteral("devicesPage"));
    auto *texts = i18n::LiveTexts::of(this);
    PageTopBar *bar = nullptr;
    QVBoxLayout *col = buildSettingsPageFrame(this, isDesktop, QString(), &bar);
    // The frame may leave the bar null, in which case there is no title to bind.
    if (bar) texts->bindTo(bar, QStringLiteral("devices"), &PageTopBar::setTitle);
    QWidget *inner = col->parentWidget();

    auto *spinner = new QLabel(QStringLiteral("…"), inner);
    spinner->setObjectName(QStringLiteral("devicesLoading"));
    spinner->setAlignment(Qt::AlignCenter);
    spinner->setMinimumHeight(120);
    _spinner = spinner;
    col->addWidget(_spinner);

    _list = new QWidget(inner);
    auto *list = new QVBoxLayout(_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);

    list->addWidget(makeSettingsSectionTitle(*texts, QStringLiteral("current_device"), _list));
    auto *currentCard = new SettingsCard(_list, 54);
    _currentRow = new SettingsListRow(currentCard);
    _currentRow->setObjectName(QStringLiteral("devicesCurrentRow"));
    _currentRow->setIcon(LineIcon::phone, QColor(0x1E9AFE));
    // Texts bound through LiveTexts follow a language change by themselves; rebuild() only has to
    // set those that depend on the page's state.
    texts->bindTo(_currentRow, QStringLiteral("online_badge"), &SettingsListRow::setOnlineBadge);
    _currentRow->setCursor(Qt::ArrowCursor);
    currentCard->addRow(_currentRow);
    list->addWidget(currentCard);
    list->addSpacing(16);

    list->addWidget(makeSettingsSectionTitle(*texts, QStringLiteral("link_new_device"), _list));
    auto *linkCard = new SettingsCard(_list, 54);
    auto *scan = new SettingsListRow(linkCard);
    scan->setObjectName(QStringLiteral("devicesScanRow"));
    scan->setIcon(LineIcon::qrCode, QColor(0x1E9AFE));
    texts->bindTo(scan, QStringLiteral("scan_qr_code"), &SettingsListRow::setTitle);
    scan->setTitleColor(QColor(0x1E9AFE));
    texts->bindTo(scan, QStringLiteral("login_to_other_device"), &SettingsListRow::setSubtitle);
    scan->setChevron(true);
    scan->onTap = [this] {
        HapticFeedback::selection();
        _showQRScanner();
    };
    linkCard->addRow(scan);
    list->addWidget(linkCard);
    list->addWidget(makeSettingsSectionNote(*texts, QStringLiteral("scan_qr_code_hint"), _list));
    list->addSpacing(16);

    // Created without text because the header contains a device count, which rebuild() fills in.
    _sessionsHeader = makeSettingsSectionTitle(QString(), _list);
    _sessionsHeader->setObjectName(QStringLiteral("devicesSessionsHeader"));
    list->addWidget(_sessionsHeader);
    // Holds the place in the layout: rebuild() swaps a new card into this position each time.
    _othersCard = new SettingsCard(_list, 54);
    list->addWidget(_othersCard);
    list->addWidget(makeSettingsSectionNote(*texts, QStringLiteral("suspicious_device_hint"), _list));
    list->addSpacing(16);

    _terminateAllCard = new SettingsCard(_list);
    _terminateAllRow = new SettingsListRow(_terminateAllCard);
    _terminateAllRow->setObjectName(QStringLiteral("devicesTerminateAllRow"));
    _terminateAllRow->setCentred(true);
    _terminateAllRow->setIcon(LineIcon::deleteOutline, QColor(0xFF9500));
    texts->bindTo(_terminateAllRow, QStringLiteral("terminate_all_other_devices"), &SettingsListRow::setTitle);
    _terminateAllRow->setTitleColor(QColor(0xFF9500));
    // The task handle is dropped on purpose: a QCoro task starts at once and runs on without it.
    // The same goes for the other calls cast to void.
    _terminateAllRow->onTap = [this] { (void)_terminateAllOtherDevices(); };
    _terminateAllCard->addRow(_terminateAllRow);
    list->addWidget(_terminateAllCard);
    list->addSpacing(16);

    auto *logoutCard = new SettingsCard(_list);
    _logoutRow = new SettingsListRow(logoutCard);
    _logoutRow->setObjectName(QStringLiteral("devicesLogoutRow"));
    _logoutRow->setCentred(true);
    _logoutRow->setIcon(LineIcon::back, QColor(0xFF3B30));
    _logoutRow->setTitleColor(QColor(0xFF3B30));
    _logoutRow->onTap = [this] { (void)_showLogoutConfirm(); };
    logoutCard->addRow(_logoutRow);
    list->addWidget(logoutCard);
    list->addWidget(makeSettingsSectionNote(*texts, QStringLiteral("logout_hint"), _list));

    col->addWidget(_list);
    col->addStretch(1);

    // A pull at the top loads the list again while it stays on screen.
    QPointer<DevicesPage> self(this);
    _pull = std::make_unique<ui::PullToRefresh>(
        [self]() -> QCoro::Task<void> {
            // Awaiting the load keeps this task open until the request is over and the page is
            // redrawn.
            if (self) co_await self->_loadDevices();
        },
        [self] {
            // The indicator does not exist until it is created below, and never does if no scroll
            // area is found, so both pointers are checked.
            if (!self || !self->_indicator) return;
            // Centres it along the top edge: a 48 pixel wide indicator in a 400 pixel wide parent
            // gets x = (400 - 48) / 2 = 176.
            self->_indicator->move((self->_indicator->parentWidget()->width() - self->_indicator->width()) / 2, 0);
            self->_indicator->raise();
            self->_indicator->update();
        });
    _pullGestures = std::make_unique<ui::PullGestureFilter>(*_pull);
    // The scroll area is looked up by object name, so renaming it in the page frame would silently
    // turn off pulling here.
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("settingsPageScroll"))) {
        // The callback says whether the content is at the top; at any other scroll value a
        // downward drag is meant for scrolling back.
        _pullGestures->watch(scroll->viewport(), [scroll] { return scroll->verticalScrollBar()->value() == 0; });
        _indicator = new ui::PullIndicator(
            _pull, QSize(48, 96), 40, [] { return QColor::fromRgba(theme::kAccent); },
            [] { return theme::AppTheme::isDark() ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white); },
            scroll->viewport());
    }
    texts->onChange([this] { rebuild(); }); // the sessions and the logout row
    // Draws the state before the request, so the page has its texts and visibility set while the
    // answer is awaited.
    rebuild();
    (void)_loadDevices();
}

// The indicator is a child of the viewport, which Qt would delete only in the QWidget base
// destructor, after members such as _pull are gone. Deleting it here keeps the order right, and a
// null pointer does no harm.
DevicesPage::~DevicesPage() {
    // The indicator refers to the pull: it goes first.
    delete _indicator;
}

// Without a current device, or with an empty IP, the text stops after the system label, so no
// separator is left hanging at the end.
QString DevicesPage::currentSubtitle() const {
    QString s = _appLabel + QStringLiteral(" · ") + _systemLabel;
    if (_current && !_current->ip.isEmpty()) s += QStringLiteral(" · ") + _current->ip;
    return s;
}

// Reads the label back, so it gives the upper-case text of the last rebuild().
QString DevicesPage::activeSessionsHeader() const { return _sessionsHeader->text(); }

// Can be called at any time after construction and any number of times, since it derives
// everything from the members. It also undoes a swipe: the dismissed row is replaced by a new one
// as long as its device is still in _devices.
void DevicesPage::rebuild() {
    const i18n::AppLocalizations l = devicesTexts(_container);
    // Spinner and list are never meant to show together. Nothing in this file sets _loading back
    // to true, so a pull to refresh leaves the list visible.
    _spinner->setVisible(_loading);
    _list->setVisible(!_loading);

    // Before the first answer, or when the device has no name, the title falls back to the type
    // name for Android.
    _currentRow->setTitle(_current && !_current->deviceName.isEmpty() ? _current->deviceName
                                                                       : device_texts::typeName(QStringLiteral("android"), l));
    _currentRow->setSubtitle(currentSubtitle());

    // The count in the header covers only this filtered list: three devices of which one is
    // flagged current give 2.
    QList<DeviceInfo> others;
    for (const DeviceInfo &d : _devices)
        if (!d.isCurrent) others.append(d);
    _sessionsHeader->setText((l.get(u"active_sessions") + QStringLiteral("    ") + QString::number(others.size()) +
                              QLatin1Char(' ') + l.get(u"devices_count"))
                                 .toUpper());

    // Deletion is put off to the event loop because a row may still be handling the event that led
    // here.
    for (SettingsListRow *row : std::as_const(_otherRows)) row->deleteLater();
    _otherRows.clear();
    // The row for an empty list is never put in _otherRows, so the card's own children are
    // searched too. Hiding takes effect at once, while the deletion is still pending.
    const auto oldRows = _othersCard->findChildren<SettingsListRow *>(Qt::FindDirectChildrenOnly);
    for (SettingsListRow *row : oldRows) row->hide();
    auto *fresh = new SettingsCard(_list, 54);
    // The layout hands back the old card's item: it is ours to delete.
    delete _list->layout()->replaceWidget(_othersCard, fresh);
    _othersCard->deleteLater();
    _othersCard = fresh;
    // Taken once, so that the last-active texts of all rows are measured from the same moment.
    const Timestamp now = scheduler().now();
    if (others.isEmpty()) {
        auto *empty = new SettingsListRow(fresh);
        empty->setObjectName(QStringLiteral("devicesEmptyRow"));
        empty->setIcon(LineIcon::devices, QColor(0x8A8A8A));
        empty->setTitle(l.get(u"no_other_devices"));
        empty->setCursor(Qt::ArrowCursor);
        fresh->addRow(empty);
    }
    for (const DeviceInfo &d : others) {
        auto *row = new SettingsListRow(fresh);
        row->setObjectName(QStringLiteral("devicesOtherRow"));
        row->setIcon(devicesPageIcon(device_texts::icon(d.deviceType)), QColor(0x1E9AFE));
        row->setTitle(device_texts::displayName(d, l));
        row->setSubtitle((d.ip.isEmpty() ? l.get(u"unknown_ip") : d.ip) + QStringLiteral(" · ") +
                         device_texts::lastActive(d.lastActive, now, l));
        row->setCloseButton(true);
        row->setSwipeToDismiss(true);
        // The device is captured by value, since _devices may be replaced by a reload while the
        // row is still there to be tapped.
        row->onTap = [this, d] { (void)_terminateDevice(d); };
        row->onClose = [this, d] { (void)_terminateDevice(d); };
        // A swipe has already taken the row off the screen, so it goes through swipeDismissed(),
        // which can bring it back; tap and close button go straight to _terminateDevice().
        row->onSwipeDismissed = [this, d] { (void)swipeDismissed(d); };
        fresh->addRow(row);
        _otherRows.append(row);
    }
    _terminateAllCard->setVisible(!others.isEmpty());

    _logoutRow->setBusy(_loggingOut);
    _logoutRow->setTitle(_loggingOut ? l.get(u"logging_out") : l.get(u"logout"));
}

// Runs at construction and on each pull. The lists change only on code 0 with non-null data; after
// any other answer the page keeps the devices it had.
QCoro::Task<void> DevicesPage::_loadDevices() {
    QPointer<DevicesPage> self(this);
    auto api = _container.read(apiClientProvider);
    const ApiResponse<Json> answer = co_await api->get(QStringLiteral("/user/devices"));
    if (!self) co_return;
    if (answer.code == 0 && answer.data && !answer.data->is_null()) {
        try {
            const Timestamp now = scheduler().now();
            const JsonReader data(*answer.data);
            QList<DeviceInfo> devices;
            // An answer without a "devices" array is treated like an empty list, not as an error.
            if (const Json *list = data.array("devices")) {
                for (const Json &entry : *list) devices.append(DeviceInfo::fromJson(entry, now));
            }
            std::optional<DeviceInfo> current;
            for (const DeviceInfo &d : devices) {
                if (d.isCurrent) {
                    current = d;
                    break;
                }
            }
            // Order of choice: the first entry flagged current, then the first entry of the list,
            // then a default made up locally. After a successful load _current therefore has a
            // value.
            if (!current) current = devices.isEmpty() ? DeviceInfo::createDefault(now) : devices.first();
            // Both members are set only after the whole answer is parsed, so an exception halfway
            // leaves the previous list and current device in place.
            _devices = devices;
            _current = current;
        } catch (const std::exception &e) {
            LOG_LINE("Settings", QStringLiteral("获取设备列表失败: ") + QString::fromUtf8(e.what()));
        }
    } else if (devicesNoAnswer(answer)) {
        // Reached only when no HTTP status came back; an error the server did answer with is
        // passed over without a log line.
        LOG_LINE("Settings", QStringLiteral("获取设备列表失败: ") + answer.message);
    }
    // Outside the branches on purpose: the spinner has to go after a failure too, or the page
    // would stay on it.
    _loading = false;
    rebuild();
}

// Takes the device by value, because a coroutine keeps its parameters across awaits and a
// reference could dangle once rebuild() drops the row. It asks first, then sends the delete
// request, and takes the device off the list only when the server agrees.
QCoro::Task<void> DevicesPage::_terminateDevice(DeviceInfo device) {
    QPointer<DevicesPage> self(this);
    HapticFeedback::medium();
    const i18n::AppLocalizations l = devicesTexts(_container);
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"terminate_device_session");
    // The device name sits between two translated parts, so the message is put together once in
    // the present language, while title and button use live keys.
    spec.message = l.get(u"confirm_terminate_named_prefix") + device_texts::displayName(device, l) +
                   l.get(u"confirm_terminate_named_suffix");
    spec.confirmText = i18n::LiveText::key(u"terminate");
    spec.destructive = true;
    auto confirm = ui::showConfirmDialog(this, spec);
    const QVariant yes = co_await confirm;
    if (!self) co_return;
    // An invalid QVariant converts to false, so a dialog closed without a result counts as a
    // refusal.
    if (!yes.toBool()) {
        rebuild(); // a swiped row comes back
        co_return;
    }
    // The id becomes part of the URL, where a raw slash would address another path. If it cannot
    // be encoded, no request is sent and the row is drawn again.
    const std::optional<QString> segment = encodePathSegment(device.deviceId);
    if (!segment) {
        rebuild();
        co_return;
    }
    auto api = _container.read(apiClientProvider);
    const ApiResponse<Json> answer = co_await api->del(QStringLiteral("/user/devices/") + *segment);
    if (!self) co_return;
    if (answer.code == 0) {
        // Matches by id, not by position, because a refresh may have replaced the list while the
        // dialog or the request was open. The list is corrected locally, without loading it again.
        _devices.removeIf([&](const DeviceInfo &d) { return d.deviceId == device.deviceId; });
        rebuild();
        ui::MessageBar::show(this, devicesTexts(_container).get(u"device_session_ended"));
    } else {
        // Restores the row after a failure of either kind; the message below appears only when the
        // server gave no answer at all.
        rebuild();
        if (devicesNoAnswer(answer))
            ui::MessageBar::show(this, devicesTexts(_container).get(u"operation_failed") + QStringLiteral(": ") + answer.message,
                                 {.background = QColor(0xFF3B30)});
    }
}

// Confirms with a general text, then hands over to _terminateDevice(), which asks with the device
// name and does the request. A refusal at either dialog calls rebuild(), which brings the swiped
// row back.
QCoro::Task<void> DevicesPage::swipeDismissed(DeviceInfo device) {
    QPointer<DevicesPage> self(this);
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"terminate_device_session");
    spec.message = i18n::LiveText::key(u"confirm_terminate_device");
    spec.confirmText = i18n::LiveText::key(u"terminate");
    spec.destructive = true;
    auto confirm = ui::showConfirmDialog(this, spec);
    const QVariant yes = co_await confirm;
    if (!self) co_return;
    if (!yes.toBool()) {
        rebuild();
        co_return;
    }
    co_await _terminateDevice(device);
}

QCoro::Task<void> DevicesPage::_terminateAllOtherDevices() {
    QPointer<DevicesPage> self(this);
    HapticFeedback::medium();
    ui::ConfirmSpec spec;
    spec.title = i18n::LiveText::key(u"terminate_all_other_devices");
    spec.message = i18n::LiveText::key(u"confirm_terminate_all");
    spec.confirmText = i18n::LiveText::key(u"terminate_all");
    spec.destructive = true;
    auto confirm = ui::showConfirmDialog(this, spec);
    const QVariant yes = co_await confirm;
    // The pointer is tested first. A refusal needs no rebuild() here, since no row has been moved.
    if (!self || !yes.toBool()) co_return;
    auto api = _container.read(apiClientProvider);
    const ApiResponse<Json> answer = co_await api->post(QStringLiteral("/user/devices/terminate-others"));
    if (!self) co_return;
    if (answer.code == 0) {
        // Keeps the entries flagged current and drops the rest, so rebuild() then shows the empty
        // row and hides this button's card.
        _devices.removeIf([](const DeviceInfo &d) { return !d.isCurrent; });
        rebuild();
        ui::MessageBar::show(this, devicesTexts(_container).get(u"all_devices_terminated"));
    } else if (devicesNoAnswer(answer)) {
        ui::MessageBar::show(this, devicesTexts(_container).get(u"operation_failed") + QStringLiteral(": ") +
                                       answer.message,
                             {.background = QColor(0xFF3B30)});
    }
}

// Only asks; the work is in _performLogout(). While a logout is running, a further tap does
// nothing.
QCoro::Task<void> DevicesPage::_showLogoutConfirm() {
    if (_loggingOut) co_return;
    QPointer<DevicesPage> self(this);
    HapticFeedback::medium();
    const i18n::AppLocalizations l = devicesTexts(_container);
    auto *card = new LogoutConfirmCard(l.get(u"confirm_logout"), l.get(u"logout_hint"), l.get(u"cancel"),
                                       l.get(u"logout"));
    auto shown = ui::showDialog(this, card);
    const QVariant yes = co_await shown;
    if (!self || !yes.toBool()) co_return;
    co_await _performLogout();
}

QCoro::Task<void> DevicesPage::_performLogout() {
    // Tested again because the dialog was awaited in between, and another logout may have begun by
    // then.
    if (_loggingOut) co_return;
    QPointer<DevicesPage> self(this);
    // Set before the first await and drawn at once, so the row shows as busy during the request.
    // Nothing in this file clears it; the page is expected to be left for the login route.
    _loggingOut = true;
    rebuild();
    HapticFeedback::medium();
    // Chats and contacts are reset before the await: if the page is destroyed during the logout,
    // the coroutine returns early below, and this must already be done.
    _container.read(chatListProvider)->reset();
    _container.read(contactListProvider)->reset();
    auto auth = _container.read(authServiceProvider);
    auto logout = auth->logout();
    co_await logout;
    if (!self) co_return;
    // Nothing here looks at an outcome of logout(), so the login route follows as soon as the
    // await ends. Without a router above this widget the page just stays.
    if (router::AppRouter *router = router::AppRouter::of(this)) router->go(QStringLiteral("/login"));
}

// Opens no camera or scanner; it only shows a hint in the message bar.
void DevicesPage::_showQRScanner() {
    ui::MessageBar::show(this, devicesTexts(_container).get(u"scan_on_phone_hint"));
}

} // namespace lirune
