#include "shared/widgets/official_badge.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <cmath>

namespace lirune {

OfficialBadgeImage::OfficialBadgeImage(int size, QWidget *parent) : QWidget(parent), _size(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

QPixmap OfficialBadgeImage::pixmap(int size, qreal devicePixelRatio) {
    const int px = std::max(1, int(std::lround(devicePixelRatio * size)));
    static QHash<int, QPixmap> cache;
    auto it = cache.constFind(px);
    if (it != cache.constEnd()) return *it;
    QImageReader reader(QString::fromLatin1(kAsset));
    const QSize natural = reader.size();
    if (natural.isValid()) reader.setScaledSize(natural.scaled(px, px, Qt::KeepAspectRatio));
    QPixmap pm = QPixmap::fromImage(reader.read());
    cache.insert(px, pm);
    return pm;
}

void OfficialBadgeImage::paint(QPainter &p, const QRectF &box, qreal devicePixelRatio) {
    const QPixmap pm = pixmap(int(std::lround(box.width())), devicePixelRatio);
    if (pm.isNull()) return;
    // Scaled to fit inside the box, centred; medium filter quality.
    QSizeF s = QSizeF(pm.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2, s.width(), s.height());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, pm, QRectF(pm.rect()));
    p.restore();
}

void OfficialBadgeImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, QRectF(0, 0, _size, _size), devicePixelRatioF());
}

AppIcon::AppIcon(const QString &asset, int size, QColor color, bool tint, QWidget *parent)
    : QWidget(parent), _color(color), _tint(tint) {
    setFixedSize(size, size);
    QString path = asset;
    if (!path.startsWith(QLatin1Char(':')) && path.startsWith(QLatin1String("assets/"))) path.prepend(QLatin1String(":/"));
    QImageReader reader(path);
    const QSize natural = reader.size();
    const int px = int(std::lround(size * devicePixelRatioF()));
    if (natural.isValid()) reader.setScaledSize(natural.scaled(px, px, Qt::KeepAspectRatio));
    _image = reader.read();
    if (!_image.isNull() && _tint && _color.isValid()) {
        QImage tinted = _image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), _color);
        p.end();
        _image = tinted;
    }
}

void AppIcon::paintEvent(QPaintEvent *) {
    if (_image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF s = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), _image);
}

} // namespace lirune
