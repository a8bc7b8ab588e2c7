#include "shared/widgets/lottie_animation.h"

#include <QFile>
#include <rlottie.h>

namespace lirune {

namespace {
constexpr int kLottieRecentFrames = 180;

quint64 lottieFrameKey(int frame, QSize px) {
    return (quint64(quint32(frame)) << 40) ^ (quint64(quint32(px.width())) << 20) ^ quint64(quint32(px.height()));
}
} // namespace

LottieAnimation::LottieAnimation(const QByteArray &json, const QString &key) {
    if (json.isEmpty()) return;
    _animation = rlottie::Animation::loadFromData(json.toStdString(), key.toStdString());
    if (!_animation) return;
    _frames = int(_animation->totalFrame());
    _rate = _animation->frameRate();
    if (_frames <= 0 || _rate <= 0) _animation.reset();
}

LottieAnimation::~LottieAnimation() = default;

std::shared_ptr<LottieAnimation> LottieAnimation::load(const QString &path) {
    static QHash<QString, std::weak_ptr<LottieAnimation>> loaded;
    if (auto alive = loaded.value(path).lock()) return alive;
    QFile file(path);
    QByteArray json;
    if (file.open(QIODevice::ReadOnly)) json = file.readAll();
    auto animation = std::make_shared<LottieAnimation>(json, path);
    loaded.insert(path, animation);
    return animation;
}

qint64 LottieAnimation::durationMs() const { return _rate > 0 ? qint64(_frames * 1000.0 / _rate) : 0; }

int LottieAnimation::frameAt(qint64 elapsedMs) const {
    if (_frames <= 0 || _rate <= 0 || elapsedMs < 0) return 0;
    return int(qint64(elapsedMs * _rate / 1000.0) % _frames);
}

QImage LottieAnimation::frame(int frameNo, QSize px) const {
    if (!_animation || px.isEmpty()) return {};
    frameNo = std::clamp(frameNo, 0, _frames - 1);
    const quint64 key = lottieFrameKey(frameNo, px);
    if (auto it = _recent.constFind(key); it != _recent.constEnd()) return *it;
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(px.width()), size_t(px.height()),
                             size_t(image.bytesPerLine()));
    _animation->renderSync(size_t(frameNo), surface);
    if (_recent.size() >= kLottieRecentFrames) _recent.clear();
    _recent.insert(key, image);
    return image;
}

} // namespace lirune
