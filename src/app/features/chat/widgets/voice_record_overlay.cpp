/*
 * Paints the recording bar and turns a horizontal drag on it into a cancel. The mouse handlers
 * feed position differences to dragBy, which adds them up and runs two animators whenever the
 * total crosses the cancel distance; endDrag puts everything back to rest and reports a cancel if
 * one was armed. The painting is rebuilt from the service's state, the animators and the clock at
 * every repaint, and the state signal, the animator ticks and a 50 ms timer request those
 * repaints. The send button is a real child widget, and its position also anchors the level bars.
 */
#include "features/chat/widgets/voice_record_overlay.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/chat/services/voice_record_service.h"
#include "features/chat/utils/chat_texts.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {
namespace {

constexpr QRgb kVoiceRed = 0xFFFF3B30;

class VoiceSendButton final : public QAbstractButton {
public:
    explicit VoiceSendButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("voiceSendButton"));
        setFixedSize(48, 48);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(theme::kAccent));
        p.drawEllipse(rect());
        // A paper plane.
        QPainterPath plane;
        plane.moveTo(14, 24);
        plane.lineTo(34, 15);
        plane.lineTo(27, 34);
        plane.lineTo(23.5, 26);
        plane.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(plane);
    }
};

} // namespace

// Five 3 px bars take 15 px and the rest is split into six equal gaps, outer margins included. For
// a 60 px area the gap is 7.5, so the centre lines lie at 9, 19.5, 30, 40.5 and 51.
QList<QRectF> WaveformPainter::bars(const QSizeF &area, double amplitude) {
    const double w = area.width(), h = area.height();
    const double gap = (w - 15.0) / 6.0;
    QList<QRectF> out;
    for (int i = 0; i < 5; ++i) {
        const double x = gap + 1.5 + i * (3.0 + gap);
        const double weight = 1.0 - 0.5 * std::abs(i - 2.5) / 2.5;
        // A fifth of the height stays at zero amplitude, so silence still shows bars: 8 px in a 40
        // px area. The growing part adds at most 0.6 of the height for amplitudes up to 1.
        const double barHeight = 0.2 * h + 0.6 * h * amplitude * weight;
        out.append(QRectF(x - 1.5, (h - barHeight) / 2.0, 3.0, barHeight));
    }
    return out;
}

void WaveformPainter::paint(QPainter &p, const QRectF &area) const {
    p.save();
    p.translate(area.topLeft());
    p.setPen(QPen(color, 3.0, Qt::SolidLine, Qt::RoundCap));
    for (const QRectF &bar : bars(area.size(), amplitude)) {
        // Round caps reach 1.5 px past the ends: the line is drawn that much shorter.
        const double x = bar.center().x();
        // The limit of half the height keeps the two ends from crossing when a bar is shorter than
        // 3 px; it then shrinks to a dot.
        const double inset = std::min(1.5, bar.height() / 2.0);
        p.drawLine(QPointF(x, bar.top() + inset), QPointF(x, bar.bottom() - inset));
    }
    p.restore();
}

VoiceRecordOverlay::VoiceRecordOverlay(std::shared_ptr<VoiceRecordService> service, std::function<void()> onSend,
                                       std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), _service(std::move(service)), _onSend(std::move(onSend)), _onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("voiceRecordOverlay"));
    setFixedHeight(kHeight);
    _send = new VoiceSendButton(this);
    QObject::connect(_send, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::medium();
        if (_onSend) _onSend();
    });
    if (_service) {
        _stateConnection = QObject::connect(_service.get(), &VoiceRecordService::stateChanged, this, [this] {
            // Only a new level or time needs a repaint.
            update();
        });
    }
    _cancelAnim.setDuration(200);
    _cancelAnim.setCurves(ui::curves::easeOut);
    _cancelAnim.onTick([this] { update(); });
    _hintAnim.setDuration(150);
    _hintAnim.onTick([this] { update(); });
    _pulseStart = scheduler().nowMs();
    _pulseTimer = scheduler().periodic(50, [this] { update(); });
}

// The timer and the signal both call back into this object, and the shared service may outlive it,
// so both are cut before the members go.
VoiceRecordOverlay::~VoiceRecordOverlay() {
    _pulseTimer.cancel();
    QObject::disconnect(_stateConnection);
}

// A triangle wave between 0 and 1 with a period of 2 s: 500 ms and 1500 ms after the start both
// give 0.5, and 1000 ms gives the peak of 1. It follows the clock, not a tick count, so late ticks
// do not slow it down.
double VoiceRecordOverlay::_pulse() const {
    const qint64 t = (scheduler().nowMs() - _pulseStart) % 2000;
    return t < 1000 ? t / 1000.0 : (2000 - t) / 1000.0;
}

QString VoiceRecordOverlay::timeText() const {
    return VoiceRecordService::formatDuration(_service ? _service->state().duration : 0);
}

// Grows from 44 px at rest to 56 px when cancelling. paintEvent centres the marker 28 px, half of
// that maximum, in from its 16 px margin, so the full-grown circle stays within the margin.
double VoiceRecordOverlay::markerSize() const { return 44.0 + 12.0 * _cancelAnim.curved(); }

// Derived from the send button, so it is right only once resizeEvent has placed that. In a bar 375
// px wide the button starts at 311 and this area at 243.
QRectF VoiceRecordOverlay::levelArea() const {
    return QRectF(_send->x() - 8 - 60, (height() - 40) / 2.0, 60, 40);
}

// The total is signed and left is negative. Steps of -50 and -31 reach -81 and arm the cancel; a
// step of +5 back to -76 disarms it. Exactly -80 does not arm.
void VoiceRecordOverlay::dragBy(double dx) {
    _dragOffset += dx;
    const bool cancelling = _dragOffset < -kCancelDistance;
    if (cancelling) HapticFeedback::selection();
    // The animators are started only when the state flips, so further moves on the same side leave
    // a running animation alone.
    if (cancelling != _isCancelling) {
        _isCancelling = cancelling;
        if (cancelling) {
            _cancelAnim.forward();
            _hintAnim.forward();
        } else {
            _cancelAnim.reverse();
            _hintAnim.reverse();
        }
    }
    update();
}

void VoiceRecordOverlay::endDrag() {
    // The flag is copied before the reset clears it. The callback comes last, when the bar is
    // already at rest, so nothing here touches the object after the owner has reacted.
    const bool cancel = _isCancelling;
    _dragOffset = 0.0;
    _isCancelling = false;
    _cancelAnim.reverse();
    _hintAnim.reverse();
    update();
    if (cancel && _onCancel) _onCancel();
}

void VoiceRecordOverlay::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    _dragging = true;
    _lastX = event->position().x();
}

void VoiceRecordOverlay::mouseMoveEvent(QMouseEvent *event) {
    if (!_dragging) return;
    const double x = event->position().x();
    // dragBy expects the step since the previous event, not the distance from the press, so _lastX
    // has to advance with every move.
    dragBy(x - _lastX);
    _lastX = x;
}

void VoiceRecordOverlay::mouseReleaseEvent(QMouseEvent *event) {
    if (!_dragging || event->button() != Qt::LeftButton) return;
    _dragging = false;
    endDrag();
}

void VoiceRecordOverlay::resizeEvent(QResizeEvent *) {
    _send->move(width() - 16 - _send->width(), (height() - _send->height()) / 2);
}

void VoiceRecordOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    p.fillRect(rect(), dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white));
    p.fillRect(QRectF(0, 0, width(), 0.5), dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25));
    const QColor red = QColor::fromRgba(kVoiceRed);
    const QColor grey = QColor::fromRgba(theme::kGrey);

    // Cancel marker.
    const double t = _cancelAnim.curved();
    const double size = markerSize();
    const QPointF centre(16 + 28, height() / 2.0);
    QColor faint = dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 12);
    // Blends each channel, alpha included, from the faint grey at t = 0 to opaque red at t = 1, in
    // step with the marker's growth.
    QColor fill = QColor::fromRgbF(faint.redF() + (red.redF() - faint.redF()) * t,
                                   faint.greenF() + (red.greenF() - faint.greenF()) * t,
                                   faint.blueF() + (red.blueF() - faint.blueF()) * t,
                                   faint.alphaF() + (1.0 - faint.alphaF()) * t);
    if (t > 0) {
        QColor glow = red;
        glow.setAlphaF(0.3 * t);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, size / 2 + 6, size / 2 + 6);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, size / 2, size / 2);
    const QRectF icon(centre - QPointF(11, 11), QSizeF(22, 22));
    // The back and close icons share one rectangle and cross-fade: their opacities add up to 1.
    // The opacity is set back to 1 afterwards because it would carry over to everything drawn
    // later.
    p.setOpacity(1.0 - t);
    LineIcons::paint(p, LineIcon::back, icon, grey);
    p.setOpacity(t);
    LineIcons::paint(p, LineIcon::close, icon, Qt::white);
    p.setOpacity(1.0);

    // Hint.
    p.setOpacity(1.0 - _hintAnim.value());
    p.setFont(theme::appFont(12));
    p.setPen(grey);
    p.drawText(QRectF(centre.x() + 28 + 8, 0, 90, height()), Qt::AlignLeft | Qt::AlignVCenter,
               chat_texts::text(u"chat_slide_to_cancel"));
    p.setOpacity(1.0);

    // Timer pill in the middle of what is left.
    const QFont timeFont = theme::appFont(16, QFont::DemiBold);
    const QString time = timeText();
    const double textW = QFontMetricsF(timeFont).horizontalAdvance(time);
    const double pillW = 12 + 8 + 8 + textW + 12, pillH = 32;
    // The left limit is 44 + 28 + 8 + 90 = 170, the end of the hint's box, and it stays there when
    // the hint has faded, so the pill does not jump during a drag.
    const double left = centre.x() + 28 + 8 + 90, right = levelArea().left();
    const QRectF pill((left + right - pillW) / 2.0, (height() - pillH) / 2.0, pillW, pillH);
    QColor pillColor = red;
    pillColor.setAlphaF(0.1 + 0.1 * _pulse());
    p.setPen(Qt::NoPen);
    p.setBrush(pillColor);
    p.drawRoundedRect(pill, pillH / 2, pillH / 2);
    p.setBrush(red);
    p.drawEllipse(QPointF(pill.left() + 12 + 4, pill.center().y()), 4, 4);
    p.setFont(timeFont);
    p.setPen(dark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E));
    // The extra pixel of width leaves room for rounding, so the last digit is not cut.
    p.drawText(QRectF(pill.left() + 12 + 8 + 8, pill.top(), textW + 1, pillH), Qt::AlignLeft | Qt::AlignVCenter, time);

    // Level meter.
    WaveformPainter wave{_service ? _service->state().amplitude : 0.0, QColor::fromRgba(theme::kAccent)};
    wave.paint(p, levelArea());
}

} // namespace lirune
