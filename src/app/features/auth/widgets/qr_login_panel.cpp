/*
 * Runs a sign-in session as a small state machine and paints its current state. _createSession()
 * fetches a session and renders its code, _startPolling() sets the timer, and _poll() turns server
 * answers into states until _completeLogin() signs in. Each change goes through setState(), which
 * tells QrArea to adjust its cursor and spinner and to repaint from the panel's own fields. The
 * network steps are coroutines that can outlive the panel or the session they began with, so after
 * waiting they check both before touching members.
 */
#include "features/auth/widgets/qr_login_panel.h"

#include "core/constants/app_identity.h"
#include "core/di/app_container.h"
#include "core/i18n/current_texts.h"
#include "core/json/json_reader.h"
#include "core/router/app_router.h"
#include "core/services/api/api_client.h"
#include "core/services/api/auth_service.h"
#include "core/services/device_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/auth/utils/mounted.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/qr_code_image.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace lirune {
namespace {


class HintIcon final : public QWidget {
public:
    HintIcon(LineIcon icon, QWidget *parent) : QWidget(parent), _icon(icon) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        LineIcons::paint(p, _icon, QRectF(rect()), QColor::fromRgba(theme::kGrey));
    }

private:
    LineIcon _icon;
};

} // namespace

// The white 220 px square with the code and the veil of the current state.
class QrArea final : public QWidget {
public:
    static constexpr int kSide = 220;
    static constexpr int kMargin = 12;
    static constexpr int kShadow = 12;

    // The widget is 12 px larger than the square on each side, 244 in all, to leave room for the
    // painted shadow.
    explicit QrArea(QrLoginPanel *panel) : QWidget(panel), _panel(panel) {
        setObjectName(QStringLiteral("qrArea"));
        setFixedSize(kSide + 2 * kShadow, kSide + 2 * kShadow);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    QRectF square() const { return QRectF(kShadow, kShadow, kSide, kSide); }

    bool tappable() const {
        return _panel->_state == QrLoginPanel::State::expired || _panel->_state == QrLoginPanel::State::error;
    }

    // Brings cursor, spinner timer and picture in line with the panel's state. It may be called
    // repeatedly in the same state, because startSpinner() leaves a running timer alone.
    void stateChanged() {
        const bool spin = _panel->_state == QrLoginPanel::State::loading ||
                          _panel->_state == QrLoginPanel::State::confirmed;
        setCursor(tappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (spin && isVisible()) startSpinner();
        else _spinner.cancel();
        update();
    }

protected:
    // The panel enters loading in its constructor, before anything is visible, and stateChanged()
    // starts no timer then; showing the widget makes up for it.
    void showEvent(QShowEvent *) override { stateChanged(); }
    void hideEvent(QHideEvent *) override { _spinner.cancel(); }

    // Only a left release inside the square counts; the shadow margin around it does not react.
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && tappable() && square().contains(e->position())) _panel->refresh();
    }

    void paintEvent(QPaintEvent *) override {
        using S = QrLoginPanel::State;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF sq = square();
        p.setPen(Qt::NoPen);
        // Six faint layers (i = 12, 10 ... 2) overlap and so darken toward the square. Each is
        // moved down 4 px: the outermost reaches 10 px below the square but only 2 px above it.
        for (int i = kShadow; i >= 1; i -= 2) { // soft shadow
            p.setBrush(QColor(0, 0, 0, 5));
            p.drawRoundedRect(sq.adjusted(-i / 2.0, -i / 2.0 + 4, i / 2.0, i / 2.0 + 4), 16 + i / 2.0, 16 + i / 2.0);
        }
        p.setBrush(Qt::white);
        p.drawRoundedRect(sq, 16, 16);
        const S s = _panel->_state;
        const QRectF inner = sq.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        if ((s == S::pending || s == S::scanned || s == S::confirmed) && !_panel->_code.isNull()) {
            // Smoothing would blur the edges of the code's modules if the image has to be scaled.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(inner, _panel->_code);
        }
        const QColor accent = QColor::fromRgba(theme::kAccent);
        const QFont big = theme::appFont(16, QFont::DemiBold);
        const QFont small = theme::appFont(13);
        // The number of lines depends on the state, so they are read with value(), which gives an
        // empty string for a missing one instead of failing.
        const QStringList lines = _panel->overlayTexts();
        switch (s) {
        case S::loading:
            ProgressRing::paint(p, QRectF(sq.center() - QPointF(16, 16), QSizeF(32, 32)), accent, 3);
            break;
        case S::pending: break;
        case S::scanned: {
            // The nearly opaque white (235 of 255) leaves the code only faintly visible behind the
            // message.
            p.setBrush(QColor(255, 255, 255, 235));
            p.drawRoundedRect(sq, 16, 16);
            LineIcons::paint(p, LineIcon::checkCircleOutline, QRectF(sq.center().x() - 26, sq.top() + 46, 52, 52),
                             accent);
            p.setPen(QColor(0x1A, 0x1A, 0x1A));
            p.setFont(big);
            p.drawText(QRectF(sq.left(), sq.top() + 110, sq.width(), 24), Qt::AlignCenter, lines.value(0));
            p.setPen(QColor::fromRgba(theme::kGrey));
            p.setFont(small);
            p.drawText(QRectF(sq.left() + 10, sq.top() + 138, sq.width() - 20, 40), Qt::AlignHCenter | Qt::AlignTop |
                       Qt::TextWordWrap, lines.value(1));
            break;
        }
        case S::confirmed:
            p.setBrush(QColor(255, 255, 255, 235));
            p.drawRoundedRect(sq, 16, 16);
            ProgressRing::paint(p, QRectF(sq.center().x() - 16, sq.top() + 70, 32, 32), accent, 3);
            p.setPen(QColor(0x1A, 0x1A, 0x1A));
            p.setFont(small);
            p.drawText(QRectF(sq.left(), sq.top() + 116, sq.width(), 24), Qt::AlignCenter, lines.value(0));
            break;
        case S::expired:
        case S::error: {
            p.setBrush(QColor(0, 0, 0, 199));
            p.drawRoundedRect(sq, 16, 16);
            LineIcons::paint(p, LineIcon::refresh, QRectF(sq.center().x() - 20, sq.top() + 56, 40, 40), Qt::white);
            p.setPen(Qt::white);
            p.setFont(big);
            p.drawText(QRectF(sq.left(), sq.top() + 110, sq.width(), 24), Qt::AlignCenter, lines.value(0));
            QColor sub(Qt::white);
            sub.setAlphaF(0.8);
            p.setPen(sub);
            p.setFont(small);
            p.drawText(QRectF(sq.left(), sq.top() + 138, sq.width(), 20), Qt::AlignCenter, lines.value(1));
            break;
        }
        }
    }

private:
    void startSpinner() {
        if (_spinner.isActive()) return;
        // The guarded pointer keeps a tick from reaching a deleted widget.
        QPointer<QrArea> self(this);
        _spinner = scheduler().periodic(33, [self] {
            if (self) self->update();
        });
    }

    QrLoginPanel *_panel;
    TimerHandle _spinner;
};

const char *QrLoginPanel::stateName(State s) {
    switch (s) {
    case State::loading: return "loading";
    case State::pending: return "pending";
    case State::scanned: return "scanned";
    case State::confirmed: return "confirmed";
    case State::expired: return "expired";
    case State::error: return "error";
    }
    return "?";
}

// The order at the end matters: retranslate() and _createSession() both reach into _area, so the
// widgets must exist by then. _createSession() already runs up to its first wait inside this
// constructor.
QrLoginPanel::QrLoginPanel(bool isDark, QWidget *parent) : QWidget(parent), _isDark(isDark) {
    setObjectName(QStringLiteral("qrLoginPanel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("qrTitle"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(theme::appFont(26, QFont::Bold));
    _subtitle = new QLabel(this);
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setFont(theme::appFont(14));
    col->addWidget(_title);
    col->addSpacing(8);
    col->addWidget(_subtitle);
    col->addSpacing(20);
    _area = new QrArea(this);
    col->addWidget(_area, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    // The order of the icons must match the order of the texts in retranslate(), which pairs them
    // by index.
    for (const LineIcon icon : {LineIcon::phone, LineIcon::scanner}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(new HintIcon(icon, this));
        auto *label = new QLabel(this);
        label->setFont(theme::appFont(13));
        _hints << label;
        row->addWidget(label);
        row->addStretch(1);
        col->addLayout(row);
        col->addSpacing(6);
    }
    retranslate();
    applyTheme();
    _createSession();
}

// Requests still waiting are not cancelled here; they find their guarded pointer null and end.
QrLoginPanel::~QrLoginPanel() { _pollTimer.cancel(); }

void QrLoginPanel::setDark(bool isDark) {
    _isDark = isDark;
    applyTheme();
}

void QrLoginPanel::retranslate() {
    const i18n::AppLocalizations t = i18n::currentTexts();
    _title->setText(t.get(u"qr_login"));
    _subtitle->setText(t.get(u"qr_login_subtitle"));
    const QString hints[] = {t.get(u"qr_login_step_open"), t.get(u"qr_login_step_scan")};
    for (int i = 0; i < _hints.size() && i < 2; ++i) _hints[i]->setText(hints[i]);
    // The veil's texts are looked up while painting, so a repaint is enough to show them in the
    // new language.
    _area->stateChanged();
}

// The dark flag picks the title and subtitle colours; the hints keep the same grey in both modes.
void QrLoginPanel::applyTheme() {
    const QString main = _isDark ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
    const QString grey = _isDark ? QStringLiteral("#B3B3B3") : QColor::fromRgba(theme::kGrey).name();
    _title->setStyleSheet(QStringLiteral("color:%1;").arg(main));
    _subtitle->setStyleSheet(QStringLiteral("color:%1;").arg(grey));
    for (QLabel *h : _hints) h->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(theme::kGrey).name()));
}

void QrLoginPanel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTheme();
}

// Looks the lines up afresh for the current state. A scanned session names the scanner between a
// prefix and a suffix text; a missing or empty nickname selects the neutral wording. Loading and
// pending have no lines.
QStringList QrLoginPanel::overlayTexts() const {
    const i18n::AppLocalizations t = i18n::currentTexts();
    switch (_state) {
    case State::scanned:
        return {t.get(u"qr_scanned"), _scannerNickname && !_scannerNickname->isEmpty()
                                          ? t.get(u"qr_confirm_on_phone_of_prefix") + *_scannerNickname +
                                                t.get(u"qr_confirm_on_phone_of_suffix")
                                          : t.get(u"qr_confirm_on_phone")};
    case State::confirmed: return {t.get(u"qr_logging_in")};
    case State::expired: return {t.get(u"qr_expired"), t.get(u"qr_tap_to_refresh")};
    case State::error: return {t.get(u"loading_failed"), t.get(u"qr_tap_to_refresh")};
    default: return {};
    }
}

// The state is stored first because stateChanged() reads it back from the panel.
void QrLoginPanel::setState(State s) {
    _state = s;
    _area->stateChanged();
}

// In the other states the call does nothing, so a session still in use is not thrown away.
void QrLoginPanel::refresh() {
    if (_state == State::expired || _state == State::error) _createSession();
}

// Drops the old session, asks for a new one and ends in pending with polling started, or in error.
// Clearing _sessionId at the start also makes _poll() discard answers still under way for the old
// session.
QCoro::Task<void> QrLoginPanel::_createSession() {
    setState(State::loading);
    _scannerNickname.reset();
    _pollTimer.cancel();
    _sessionId.reset();
    _pollToken.reset();
    _expiresAt.reset();
    // Each call takes its own number. If call 1 is still waiting when call 2 starts, _generation
    // is 2, so call 1 sees 1 != 2 and ends without writing anything.
    const quint64 generation = ++_generation;
    AppContainer *container = AppContainer::current();
    if (!container) co_return;
    auto client = container->read(apiClientProvider);
    QPointer<QrLoginPanel> self(this);
    const QString deviceId = co_await DeviceService::getDeviceId();
    const QString deviceName = co_await DeviceService::getDeviceName();
    // The pointer test must come first: _generation is a member and may not be read once the panel
    // is gone.
    if (!self || !auth::isMounted(self) || generation != _generation) co_return;
    Json body = Json::object();
    body["device_id"] = toStd(deviceId);
    body["device_type"] = identity::kDeviceType;
    body["device_name"] = toStd(deviceName);
    const ApiResponse<Json> r = co_await client->post(QStringLiteral("/auth/qr/create"), body);
    if (!self || !auth::isMounted(self) || generation != _generation) co_return;
    if (r.code != 0 || !r.data || !r.data->is_object()) {
        setState(State::error);
        co_return;
    }
    // A missing or empty session id and an exception from reading or rendering end the same way,
    // in the error state, where a tap starts over.
    try {
        const JsonReader data(*r.data);
        const std::optional<QString> sid = data.textOrNull("session_id");
        if (!sid || sid->isEmpty()) throw JsonReadError("session_id missing");
        const std::optional<double> lifetime = data.numberOrNull("expires_in");
        // Fractions are dropped, so 90.7 becomes 90 seconds; without a value the default of 180
        // applies.
        const qint64 seconds = lifetime ? qint64(std::trunc(*lifetime)) : kDefaultLifetimeSeconds;
        _sessionId = *sid;
        _pollToken = data.textOrNull("poll_token");
        // The clock counts microseconds: 180 seconds add 180000000.
        _expiresAt = scheduler().now() + seconds * 1000000;
        // Rendered at device pixels so that it fills the inner square without scaling: 220 - 2 *
        // 12 = 196, which at a ratio of 1.5 becomes 294.
        _code = renderQrCode(payloadFor(*sid), int(std::lround((QrArea::kSide - 2 * QrArea::kMargin) * devicePixelRatioF())));
    } catch (const std::exception &) {
        setState(State::error);
        co_return;
    }
    setState(State::pending);
    _startPolling();
}

void QrLoginPanel::_startPolling() {
    _pollTimer.cancel();
    QPointer<QrLoginPanel> self(this);
    _pollTimer = scheduler().periodic(kPollIntervalMs, [self] {
        if (self) self->_poll();
    });
}

// Runs once per timer tick and does not wait for an earlier request, so several answers can be
// under way at once and each has to be checked against the current session and state.
QCoro::Task<void> QrLoginPanel::_poll() {
    if (!_sessionId || !auth::isMounted(this)) co_return;
    // Expiry is decided by the local clock before asking, so the code also runs out when the
    // server cannot be reached.
    if (_expiresAt && scheduler().now() > *_expiresAt) {
        _pollTimer.cancel();
        setState(State::expired);
        co_return;
    }
    AppContainer *container = AppContainer::current();
    if (!container) co_return;
    auto client = container->read(apiClientProvider);
    // A copy, because the member can be reset or replaced while the request is waiting.
    const QString sid = *_sessionId;
    QueryParameters query{{QStringLiteral("session_id"), sid}};
    if (_pollToken) query.append({QStringLiteral("poll_token"), *_pollToken});
    QPointer<QrLoginPanel> self(this);
    const ApiResponse<Json> r = co_await client->get(QStringLiteral("/auth/qr/status"), query);
    // Gone, or an answer about a session this panel has left behind.
    if (!self || !auth::isMounted(self) || _sessionId != sid) co_return;
    if (!r.data || !r.data->is_object()) co_return; // skipped; the next tick polls again
    // Status answers move the panel only while it polls.
    if (_state != State::pending && _state != State::scanned) co_return;
    const Json &data = *r.data;
    // Gives no value for a missing key or a value that is not a string, so malformed answers do
    // not throw.
    const auto textAt = [&data](const char *key) -> std::optional<QString> {
        const auto it = data.find(key);
        if (it == data.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    const std::optional<QString> status = textAt("status");
    // Without a status the state stays as it is and polling goes on; the same holds for a status
    // none of the branches below knows.
    if (!status) co_return;
    if (*status == QLatin1String("pending")) {
        // A scanned session can fall back to pending, which uncovers the code again.
        if (_state != State::pending) setState(State::pending);
    } else if (*status == QLatin1String("scanned")) {
        _scannerNickname = textAt("scanner_nickname");
        setState(State::scanned);
    } else if (*status == QLatin1String("confirmed")) {
        // The timer stops before the sign-in starts, as the answer is final whether or not it can
        // be used.
        _pollTimer.cancel();
        const std::optional<QString> token = textAt("token");
        const auto user = data.find("user");
        if (token && !token->isEmpty() && user != data.end() && user->is_object()) {
            setState(State::confirmed);
            co_await _completeLogin(*token, *user);
        } else {
            // A confirmation without a token or user object cannot sign in; expired offers the tap
            // for a new code.
            setState(State::expired);
        }
    } else if (*status == QLatin1String("cancelled") || *status == QLatin1String("expired")) {
        _pollTimer.cancel();
        setState(State::expired);
    }
}

// Token and user are taken by value so that they stay valid across the wait, independent of the
// caller's answer.
QCoro::Task<void> QrLoginPanel::_completeLogin(QString token, Json user) {
    AppContainer *container = AppContainer::current();
    if (!container) co_return;
    auto service = container->read(authServiceProvider);
    QPointer<QrLoginPanel> self(this);
    const bool ok = co_await service->loginWithToken(token, user);
    if (!self || !auth::isMounted(self)) co_return;
    if (!ok) {
        // Polling has already stopped, so the panel stays in this state until a tap creates a new
        // session.
        setState(State::error);
        co_return;
    }
    if (_navigated) co_return;
    // Set before go(), so the panel is not written to after navigation and a further completion
    // does not navigate again.
    _navigated = true;
    if (router::AppRouter *router = router::AppRouter::of(this)) router->go(QStringLiteral("/home"));
}

} // namespace lirune
