#include "features/splash/splash_page.h"

#include "core/i18n/current_texts.h"
#include "core/log/log.h"
#include "core/router/app_router.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "core/ui/navigator.h"
#include "shell_services.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <QPointer>
#include <QTimer>

namespace lirune {

namespace {
constexpr int kSplashLogoSize = 120;
constexpr int kSplashSpinnerSize = 24;
constexpr int kSplashGap3 = 48;

QFont splashNameFont() { return theme::appFont(28, QFont::DemiBold, 4); }
QFont splashSloganFont() { return theme::appFont(14, QFont::Normal, 3); }

int splashColumnHeight(const QFontMetrics &name, const QFontMetrics &slogan) {
    return kSplashLogoSize + 24 + name.height() + 8 + slogan.height() + kSplashGap3 + kSplashSpinnerSize;
}
} // namespace

SplashPage::SplashPage(QWidget *parent) : QWidget(parent), _entrance(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("splashPage"));
    _logo = QPixmap(QStringLiteral(":/assets/logo.png"));
    _entrance->setDuration(kEntranceMs);
    _entrance->onTick([this] { update(columnArea()); });
    _entrance->forward(0.0);
    // The ping goes right after the first frame; a page that is not painted
    // soon (hidden, or its window not shown yet) sends it anyway.
    QPointer<SplashPage> self(this);
    _pingTimer = scheduler().singleShot(kUnpaintedPingMs, [self] {
        if (self) self->requestPermissions();
    });

    // Follow the sign-in status: the first settled status decides.
    if (AppContainer *c = AppContainer::current()) {
        auto source = c->read(router::authStatusSourceProvider);
        _statusSubscription = source->onStatusChanged([this](AuthStatus s) {
            if (settled(s)) navigate(s);
        });
        if (settled(source->status())) {
            QPointer<SplashPage> self(this);
            const AuthStatus now = source->status();
            scheduler().post([self, now] {
                if (self) self->navigate(now);
            });
        }
    }
}

SplashPage::~SplashPage() {
    // Once per page, whatever happened to it: a page taken away before its
    // first frame still sends its ping.
    if (!_pinged && !QCoreApplication::closingDown()) triggerNetworkPermission();
}

double SplashPage::entranceProgress() const { return _entrance->value(); }

void SplashPage::requestPermissions() {
    if (_pinged) return;
    _pinged = true;
    triggerNetworkPermission();
}

void SplashPage::triggerNetworkPermission() {
    AppContainer *c = AppContainer::current();
    if (!c) return;
    c->read(shellServicesProvider)->pingBackend(); // not awaited; the answer does not matter
}

void SplashPage::navigate(AuthStatus status) {
    if (_navigated) return;
    _navigated = true;
    QPointer<SplashPage> self(this);
    _navigateTimer = scheduler().singleShot(kNavigateDelayMs, [self, status] {
        if (!self) return;
        // Still mounted: on its navigator's stack (not left already).
        const ui::Navigator *nav = ui::Navigator::of(self);
        if (nav && !nav->contains(self)) return;
        router::AppRouter *router = router::AppRouter::of(self);
        if (!router) return;
        router->go(status == AuthStatus::authenticated ? QStringLiteral("/home") : QStringLiteral("/login"));
    });
}

QRect SplashPage::columnArea() const {
    const QFontMetrics nameMetrics(splashNameFont()), sloganMetrics(splashSloganFont());
    const int columnWidth = std::max({kSplashLogoSize, nameMetrics.horizontalAdvance(QStringLiteral("Lirune")),
                                      sloganMetrics.horizontalAdvance(i18n::currentTexts().get(u"splash_slogan"))});
    const int columnHeight = splashColumnHeight(nameMetrics, sloganMetrics);
    // The entrance overshoots its final size a little; the margin covers it
    // and the anti-aliased edges.
    const int w = columnWidth * 6 / 5 + 16, h = columnHeight * 6 / 5 + 16;
    return QRect(width() / 2 - w / 2, height() / 2 - h / 2, w, h).intersected(rect());
}

void SplashPage::showEvent(QShowEvent *) {
    // The spinner turns only while the page is on screen.
    QPointer<SplashPage> self(this);
    _spinnerTimer = scheduler().periodic(33, [self] {
        if (self) self->update(self->columnArea());
    });
}

void SplashPage::hideEvent(QHideEvent *) { _spinnerTimer.cancel(); }

void SplashPage::paintEvent(QPaintEvent *) {
    if (!_permissionRequested) {
        // The request goes out right after this first frame: starting the
        // network stack (TLS, certificates) takes tens of milliseconds that
        // need not stand between the start and the first frame.
        QPointer<SplashPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->requestPermissions();
        });
        _permissionRequested = true;
    }
    const bool dark = theme::AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), dark ? Qt::black : Qt::white);

    const double t = _entrance->value();
    const double opacity = ui::curves::easeOut(t);
    const double scale = 0.8 + 0.2 * ui::curves::easeOutBack(t);

    const QFont nameFont = splashNameFont();
    const QFont sloganFont = splashSloganFont();
    const QFontMetrics nameMetrics(nameFont), sloganMetrics(sloganFont);
    const int logoSize = kSplashLogoSize, gap1 = 24, gap2 = 8, spinner = kSplashSpinnerSize;
    const int columnHeight = splashColumnHeight(nameMetrics, sloganMetrics);
    const QPointF center(width() / 2.0, height() / 2.0);

    p.save();
    p.setOpacity(opacity);
    p.translate(center);
    p.scale(scale, scale);
    p.translate(-center);
    double y = center.y() - columnHeight / 2.0;
    const QRectF logoRect(center.x() - logoSize / 2.0, y, logoSize, logoSize);
    if (!_logo.isNull()) p.drawPixmap(logoRect, _logo, QRectF(_logo.rect()));
    y += logoSize + gap1;
    p.setFont(nameFont);
    p.setPen(dark ? QColor(Qt::white) : QColor(0x1A, 0x1A, 0x1A));
    p.drawText(QRectF(0, y, width(), nameMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Lirune"));
    y += nameMetrics.height() + gap2;
    p.setFont(sloganFont);
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(QRectF(0, y, width(), sloganMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               i18n::currentTexts().get(u"splash_slogan"));
    y += sloganMetrics.height() + kSplashGap3;
    // The spinner: an arc in the accent blue at 60 % opacity.
    QColor blue = QColor::fromRgba(theme::kAccent);
    blue.setAlphaF(0.6);
    QPen pen(blue, 2.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qint64 ms = scheduler().nowMs();
    const int start = int((ms % 1000) * 360 / 1000);
    p.drawArc(QRectF(center.x() - spinner / 2.0 + 2, y + 2, spinner - 4, spinner - 4), -start * 16, 270 * 16);
    p.restore();
}

} // namespace lirune
