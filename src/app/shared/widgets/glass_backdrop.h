#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace lirune {

// What the glass pieces of one view show through them: the view's own scene
// (painted by the caller from the view's top-left corner) blurred as the
// glass blurs it, and made again only when the caller's key of that scene
// changes.
class GlassBackdrop {
public:
    const QImage &blurred(const QString &sceneKey, const QSize &size, const std::function<void(QPainter &)> &paintScene);

private:
    QString _key;
    QImage _image;
};

} // namespace lirune
