/*
 * Builds the moments screen: a feed filling the widget, a translucent bar laid over its top, and
 * handlers that send taps to the desktop panel or to a pushed route. The constructor wires the
 * parts but starts no loading; the first show posts the start, which goes on only for a signed-in
 * user and sets off the feed, the stored read time and the notification count. The page may be
 * destroyed while work is pending, so posted callbacks hold a weak token and coroutines a
 * QPointer, tested before the page is used again.
 */
#include "features/moments/pages/moments_page.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/storage/preferences.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/auth/utils/mounted.h"
#include "features/moments/pages/moment_feed_view.h"
#include "features/moments/pages/moment_navigation.h"
#include "features/moments/providers/moment_provider.h"
#include "features/moments/utils/moment_notification_count.h"
#include "features/moments/widgets/moment_menu_actions.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/desktop/desktop_selection.h"
#include "shared/widgets/icon_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace lirune {

namespace {

// The bar lying over the feed: the page's colour, slightly see-through.
class MomentsTopBar final : public QWidget {
public:
    explicit MomentsTopBar(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("momentsTopBar")); }
    bool dark = false;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QColor face = MomentPalette::of(dark).page;
        // Alpha 240 of 255 is about 94% opaque, so cards scrolling beneath the bar show through
        // faintly.
        face.setAlpha(240);
        p.fillRect(rect(), face);
    }
};

class MomentsNotificationDot final : public QWidget {
public:
    explicit MomentsNotificationDot(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("notificationDot"));
        setFixedSize(8, 8);
        // The dot lies on top of the bell, so mouse events are passed through it to the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0x3B, 0x30));
        p.drawEllipse(QRectF(rect()));
    }
};

} // namespace

MomentsPage::MomentsPage(bool isDesktop, QWidget *parent) : QWidget(parent), _isDesktop(isDesktop) {
    setObjectName(QStringLiteral("momentsPage"));
    AppContainer *c = AppContainer::current();
    // A current container must exist before the page is built, because the notifier and client are
    // read from it right away.
    Q_ASSERT(c);
    _notifier = c->read(momentProvider);
    _client = c->read(apiClientProvider);

    _feed = new MomentFeedView(_notifier, this);
    // The feed also extends under the bar; an inset equal to the bar's height keeps the first
    // cards from starting hidden behind it.
    _feed->setTopInset(kBarHeight);
    _feed->onOpen = [this](const Moment &m) { _openMomentDetail(m); };
    _feed->onLongPress = [this](const Moment &m, QPoint global) { _showCardPopupMenu(global, m); };

    // Created after the feed on purpose: later siblings stack above earlier ones, so the bar stays
    // on top.
    auto *bar = new MomentsTopBar(this);
    _bar = bar;
    auto *row = new QHBoxLayout(_bar);
    row->setContentsMargins(20, 8, 8, 0);
    row->setSpacing(0);
    _title = new QLabel(_bar);
    _title->setObjectName(QStringLiteral("momentsTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(theme::appFont(26, QFont::Bold));
    row->addWidget(_title);
    row->addStretch(1);
    _publish = new IconButton(LineIcon::add, _bar);
    _publish->setObjectName(QStringLiteral("publishButton"));
    // Set once from the light palette and left out of _applyTheme, so this button keeps the same
    // accent in both themes.
    _publish->setIconColor(MomentPalette::of(false).accent);
    _bell = new IconButton(LineIcon::bell, _bar);
    _bell->setObjectName(QStringLiteral("notificationsButton"));
    _search = new IconButton(LineIcon::search, _bar);
    _search->setObjectName(QStringLiteral("searchButton"));
    for (IconButton *b : {_publish, _bell, _search}) row->addWidget(b);
    _dot = new MomentsNotificationDot(_bell);
    // Placed by hand, outside any layout: at 8 by 8 it covers x 30 to 37 and y 10 to 17 of the
    // bell.
    _dot->move(30, 10);
    _dot->hide();

    connect(_publish, &QAbstractButton::clicked, this, [this] {
        if (_isDesktop) _openPanel(DesktopPanelType::momentPublish, QStringLiteral("publish"));
        else (void)MomentNavigation::openPublish(this, theme::AppTheme::isDark());
    });
    connect(_search, &QAbstractButton::clicked, this, [this] {
        if (_isDesktop) _openPanel(DesktopPanelType::momentSearch, QStringLiteral("search"));
        else (void)MomentNavigation::openSearch(this);
    });
    connect(_bell, &QAbstractButton::clicked, this, [this] { _onBell(); });
    connect(c->read(i18n::languageProvider).get(), &i18n::LanguageNotifier::stateChanged, this,
            [this] { _applyLanguage(); });
    // The language signal and the change events report only later changes, so the first text and
    // colours are applied here.
    _applyLanguage();
    _applyTheme();
}

MomentsPage::~MomentsPage() { *_alive = false; }

void MomentsPage::_applyLanguage() {
    AppContainer *c = AppContainer::current();
    // Without a container the title falls back to the zhCN text.
    const auto language = c ? c->read(i18n::languageProvider)->state() : i18n::AppLanguage(i18n::AppLanguage::zhCN);
    _title->setText(i18n::AppLocalizations(language).tabSquare());
}

void MomentsPage::_applyTheme() {
    const bool dark = theme::AppTheme::isDark();
    const MomentPalette pal = MomentPalette::of(dark);
    // The cast holds because the constructor assigns _bar only from a MomentsTopBar.
    static_cast<MomentsTopBar *>(_bar)->dark = dark;
    _title->setStyleSheet(QStringLiteral("color:%1;").arg(pal.text.name()));
    _bell->setIconColor(pal.text);
    _search->setIconColor(pal.text);
    _feed->setDark(dark);
    // The bar paints from its dark field, and setting a plain field schedules no repaint.
    _bar->update();
}

void MomentsPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) _applyTheme();
}

void MomentsPage::resizeEvent(QResizeEvent *) {
    // The feed and bar overlap, so they are placed by hand rather than by a layout. On a 400 by
    // 800 page the feed gets all of it and the bar the top 400 by 70.
    _feed->setGeometry(rect());
    _bar->setGeometry(0, 0, width(), kBarHeight);
}

void MomentsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events come again whenever the page is hidden and shown. The flag is set before
    // posting, so a second show cannot queue another start.
    if (_started) return;
    _started = true;
    // After the first frame.
    std::weak_ptr<bool> alive = _alive;
    scheduler().post([this, alive] {
        if (alive.lock()) _start();
    });
}

void MomentsPage::_start() {
    AppContainer *c = AppContainer::current();
    if (!c || c->read(authServiceProvider)->state().status != AuthStatus::authenticated) return;
    _notifier->initialize(); // not awaited
    // Must come before the count, which is given _lastRead as its starting point. With nothing
    // stored, _lastRead stays empty.
    _loadLastReadTime();
    _loadNotificationCount();
}

void MomentsPage::_loadLastReadTime() {
    if (const auto ms = Preferences::instance().getInt(QString::fromLatin1(kMomentNotificationLastReadKey)))
        _lastRead = Timestamp::fromMillis(*ms);
}

void MomentsPage::_loadNotificationCount() { _runNotificationCount(QPointer<MomentsPage>(this)); }

// Static, with the page passed as a QPointer kept in the coroutine's frame: after the wait it
// reads null if the page is gone, where a bare this would dangle.
QCoro::Task<void> MomentsPage::_runNotificationCount(QPointer<MomentsPage> self) {
    if (!self) co_return;
    const std::optional<int> count = co_await loadMomentNotificationCount(self->_client, self->_lastRead);
    // No count leaves the previous number and dot as they were.
    if (!self || !auth::isMounted(self) || !count) co_return;
    self->_setNotificationCount(*count);
}

void MomentsPage::_setNotificationCount(int count) {
    _notificationCount = count;
    _dot->setVisible(count > 0);
}

void MomentsPage::_markNotificationsAsRead() {
    const Timestamp now = scheduler().now();
    // The same instant goes to both places: the preference serves a page created later, the member
    // serves further counts by this one.
    Preferences::instance().setInt(QString::fromLatin1(kMomentNotificationLastReadKey), now.millis());
    _lastRead = now;
}

void MomentsPage::_onBell() {
    // The read time is taken at the tap, before the notifications open, so anything arriving while
    // they are being read still counts as new.
    _markNotificationsAsRead();
    if (!auth::isMounted(this)) return;
    _setNotificationCount(0);
    if (_isDesktop) {
        // The dot stays off until the page is made anew.
        _openPanel(DesktopPanelType::momentNotifications, QStringLiteral("notifications"));
        return;
    }
    // On the route the count runs again once the notifications page closes. For a tap at 10:00, an
    // arrival at 10:05 and a close at 10:06, that arrival can light the dot.
    SharedFuture<QVariant> closed = MomentNavigation::openNotifications(this);
    QPointer<MomentsPage> self(this);
    closed.then([self](const QVariant &) {
        if (self) self->_loadNotificationCount();
    });
}

void MomentsPage::_openMomentDetail(const Moment &moment) {
    if (!_isDesktop) {
        (void)MomentNavigation::openDetail(this, moment, false);
        return;
    }
    AppContainer *c = AppContainer::current();
    if (!c) return;
    DesktopProfileInfo request;
    request.type = DesktopPanelType::momentDetail;
    request.id = moment.id;
    // The request shares its own copy, so it does not depend on how long the caller's reference
    // stays valid.
    request.moment = std::make_shared<const Moment>(moment);
    desktop::openPanel(*c, request);
}

void MomentsPage::_openPanel(DesktopPanelType type, const QString &id) {
    AppContainer *c = AppContainer::current();
    if (!c) return;
    DesktopProfileInfo request;
    request.type = type;
    request.id = id;
    desktop::openPanel(*c, request);
}

void MomentsPage::_showCardPopupMenu(QPoint globalPos, const Moment &moment) {
    _runCardMenu(QPointer<MomentsPage>(this), globalPos, moment);
}

// The moment is taken by value because the caller's reference may be gone once the menu suspends
// this coroutine. It ends quietly when no action is chosen or the page disappears, and shows an
// outcome only on a page that is still mounted.
QCoro::Task<void> MomentsPage::_runCardMenu(QPointer<MomentsPage> self, QPoint globalPos, Moment moment) {
    if (!self) co_return;
    const bool dark = self->_feed->isDark();
    const std::optional<QString> action = co_await MomentMenuActions::showMenu(self, globalPos, moment, dark);
    if (!self || !action) co_return;
    const std::optional<MomentActionOutcome> outcome =
        co_await MomentMenuActions::run(self, self->_notifier, *action, moment, dark);
    if (!self || !auth::isMounted(self) || !outcome) co_return;
    MomentMenuActions::showOutcome(self, *outcome);
}

} // namespace lirune
