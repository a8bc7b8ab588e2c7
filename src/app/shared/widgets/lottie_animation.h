#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

namespace rlottie {
class Animation;
}

namespace lirune {

// A vector animation (a Lottie JSON file, usually a Qt resource) rendered by
// rlottie into images. Its frames follow its own frame rate and loop; views
// decide when to draw and pick the frame for the time since they started.
class LottieAnimation {
public:
    // The animation of a file or resource path, loaded once per path; an
    // invalid animation (nothing is drawn) when it cannot be read.
    static std::shared_ptr<LottieAnimation> load(const QString &path);
    ~LottieAnimation();

    bool isValid() const { return bool(_animation); }
    int frameCount() const { return _frames; }
    double frameRate() const { return _rate; }
    qint64 durationMs() const;
    // The frame shown `elapsedMs` after the start, looping.
    int frameAt(qint64 elapsedMs) const;
    // One frame at a pixel size (premultiplied ARGB); recent frames are kept.
    QImage frame(int frameNo, QSize px) const;

    explicit LottieAnimation(const QByteArray &json, const QString &key);

private:
    std::unique_ptr<rlottie::Animation> _animation;
    int _frames = 0;
    double _rate = 0;
    mutable QHash<quint64, QImage> _recent; // (frame, width, height) → image
};

} // namespace lirune
