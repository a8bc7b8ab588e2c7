/*
 * Keeps one blurred scene and its key, so alternating between two scenes renders each time.
 */
#include "shared/widgets/glass_backdrop.h"

#include "shared/widgets/glass_pieces.h"

#include <QPainter>
#include <algorithm>

namespace lirune {

// The size is put in front of the caller's key, so a resize alone forces a new blur. The returned
// reference points at the member, whose content the next changed key replaces.
const QImage &GlassBackdrop::blurred(const QString &sceneKey, const QSize &size,
                                     const std::function<void(QPainter &)> &paintScene) {
    const QSize at(std::max(1, size.width()), std::max(1, size.height()));
    const QString key = QStringLiteral("%1x%2 ").arg(at.width()).arg(at.height()) + sceneKey;
    if (key == _key && !_image.isNull()) return _image;
    QImage scene(at, QImage::Format_ARGB32_Premultiplied);
    scene.fill(Qt::transparent);
    {
        QPainter sp(&scene);
        sp.setRenderHint(QPainter::SmoothPixmapTransform);
        paintScene(sp);
    }
    _image = GlassPieces::blurBehind(scene);
    _key = key;
    return _image;
}

} // namespace lirune
