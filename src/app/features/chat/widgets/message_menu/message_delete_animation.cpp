/*
 * Plays a short particle burst and reports when it ends. The constructor draws all random values
 * once through `makeParticles` and starts the animator, whose ticks only ask for a repaint.
 * `paintParticles` works out each flake from its start values and the progress, so no state
 * changes between frames and any moment can be drawn on its own.
 */
#include "features/chat/widgets/message_menu/message_delete_animation.h"

#include "core/ui/animation.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>
#include <numbers>

namespace lirune {

MessageDeleteAnimation::MessageDeleteAnimation(QPointF center, std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent), _controller(std::make_unique<ui::Animator>()), _onComplete(std::move(onComplete)) {
    setObjectName(QStringLiteral("messageDeleteAnimation"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Both lambdas share one generator, so copies of the `std::function` objects continue the same
    // sequence instead of repeating it.
    auto random = std::make_shared<QRandomGenerator>(QRandomGenerator::global()->generate());
    _particles = makeParticles(
        center, [random] { return random->generateDouble(); }, [random] { return int(random->bounded(4)); });
    _controller->setDuration(kDurationMs);
    _controller->onTick([this] { update(); });
    _controller->onFinished([this](bool forward) {
        if (forward && _onComplete) _onComplete();
    });
    _controller->forward(0);
}

// Stops the animator first, since its callbacks use members that are about to be destroyed.
MessageDeleteAnimation::~MessageDeleteAnimation() { _controller->stop(); }

double MessageDeleteAnimation::progress() const { return _controller->value(); }

std::vector<MessageDeleteAnimation::Particle> MessageDeleteAnimation::makeParticles(
    QPointF center, const std::function<double()> &uniform, const std::function<int()> &colorIndex) {
    static const QRgb greys[4] = {0xFFBDBDBD, 0xFF9E9E9E, 0xFF757575, 0xFF90A4AE};
    std::vector<Particle> out;
    out.reserve(kParticleCount);
    for (int i = 0; i < kParticleCount; ++i) {
        // Each particle takes five uniform draws, one colour index, then two more uniform draws. A
        // fixed test source depends on this order, so changing it changes the resulting particles.
        const double a = uniform(), b = uniform(), c = uniform(), e = uniform(), g = uniform();
        const int index = std::clamp(colorIndex(), 0, 3);
        const double h = uniform(), l = uniform();
        const double angle = a * 2 * std::numbers::pi;
        // Speeds run from 150 to just under 350 px per second. Starting points spread up to 40 px
        // sideways and 20 px vertically around the centre, and the - 100 below gives every flake
        // an upward push.
        const double speed = b * 200 + 150;
        Particle pt;
        pt.x = center.x() + (e - 0.5) * 80;
        pt.y = center.y() + (g - 0.5) * 40;
        pt.vx = std::cos(angle) * speed;
        pt.vy = std::sin(angle) * speed - 100;
        pt.size = c * 8 + 4;
        pt.color = QColor::fromRgba(greys[index]);
        pt.rotation = h * 2 * std::numbers::pi;
        pt.rotationSpeed = (l - 0.5) * 10;
        out.push_back(pt);
    }
    return out;
}

void MessageDeleteAnimation::paintParticles(QPainter &p, const std::vector<Particle> &particles, double progress) {
    // Seconds elapsed: the 0.6 matches `kDurationMs`, so the two must change together for the
    // velocities to stay in px per second.
    const double s = 0.6 * progress;
    const double opacity = std::clamp(1.0 - progress, 0.0, 1.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const Particle &pt : particles) {
        // Flakes shrink to half their size by the end: one of 8 px finishes at 4.
        const double k = pt.size * (1 - 0.5 * progress);
        QPainterPath flake;
        flake.moveTo(-k / 2, -k / 3);
        flake.lineTo(k / 2, -k / 2);
        flake.lineTo(k / 3, k / 2);
        flake.lineTo(-k / 3, k / 3);
        flake.closeSubpath();
        p.save();
        // Straight flight plus a fall that grows with the square of time. At the end s is 0.6, so
        // a flake with vx 200 has moved 120 px sideways, and the fall has added 400 * 0.36 = 144
        // px downwards.
        p.translate(pt.x + pt.vx * s, pt.y + pt.vy * s + 400 * s * s);
        // The angles are kept in radians, while `QPainter::rotate` takes degrees.
        p.rotate((pt.rotation + pt.rotationSpeed * progress) * 180 / std::numbers::pi);
        QColor c = pt.color;
        c.setAlphaF(float(opacity));
        p.setBrush(c);
        p.drawPath(flake);
        p.restore();
    }
    p.restore();
}

void MessageDeleteAnimation::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintParticles(p, _particles, progress());
}

} // namespace lirune
