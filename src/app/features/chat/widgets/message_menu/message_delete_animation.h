#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace lirune {

namespace ui {
class Animator;
}

// The burst of grey flakes a local delete leaves in the window: 25 particles
// thrown out from `center`, falling and fading over 600 ms; then `onComplete`
// runs (its owner removes the layer). It takes no pointer input.
class MessageDeleteAnimation final : public QWidget {
public:
    static constexpr qint64 kDurationMs = 600;
    static constexpr int kParticleCount = 25;

    struct Particle {
        double x = 0, y = 0;   // start position
        double vx = 0, vy = 0; // px per second
        double size = 0;
        QColor color;
        double rotation = 0;      // start angle, radians
        double rotationSpeed = 0; // radians over the whole run
    };

    MessageDeleteAnimation(QPointF center, std::function<void()> onComplete, QWidget *parent = nullptr);
    ~MessageDeleteAnimation() override;

    // Makes the particles from uniform draws in [0, 1) (tests pass a fixed source).
    static std::vector<Particle> makeParticles(QPointF center, const std::function<double()> &uniform,
                                               const std::function<int()> &colorIndex);
    // Draws the particles at `progress` (0..1).
    static void paintParticles(QPainter &painter, const std::vector<Particle> &particles, double progress);

    double progress() const;
    const std::vector<Particle> &particles() const { return _particles; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<Particle> _particles;
    std::unique_ptr<ui::Animator> _controller;
    std::function<void()> _onComplete;
};

} // namespace lirune
