#include "features/settings/widgets/profile_pattern.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>

namespace lirune {

QImage profilePatternImage(const QSize &size) {
    static QHash<quint64, QImage> cache;
    const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QImageReader reader(QStringLiteral(":/assets/images/backgrounds/bg5.svg"));
    const QSize native = reader.size().isValid() ? reader.size() : QSize(1000, 1600);
    reader.setScaledSize(native.scaled(size, Qt::KeepAspectRatioByExpanding));
    const QImage svg = reader.read();
    if (svg.isNull()) return {};
    QImage white(size, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::transparent);
    QPainter p(&white);
    p.drawImage(0, 0, svg);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(white.rect(), QColor(255, 255, 255, 40));
    p.end();
    if (cache.size() > 8) cache.clear();
    cache.insert(key, white);
    return white;
}

} // namespace lirune
