#include "shared/widgets/picked_image.h"

#include "core/utils/app_temp_dir.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {

QByteArray reencodePickedImage(const QString &path, int maxSide, int quality) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage opaque(image.size(), QImage::Format_RGB888);
    opaque.fill(Qt::white);
    {
        QPainter p(&opaque);
        p.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    if (!writer.write(opaque)) return {};
    return bytes;
}

QCoro::Task<QString> reencodePickedImageToFile(QString path, int maxSide, int quality, QString prefix) {
    const QString target = reserveAppTemporaryFile(prefix, QStringLiteral(".jpg"));
    if (target.isEmpty()) co_return QString();
    auto writing = QtConcurrent::run([path, target, maxSide, quality] {
        const QByteArray jpeg = reencodePickedImage(path, maxSide, quality);
        QFile file(target);
        if (!jpeg.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(jpeg) == jpeg.size())
            return true;
        file.close();
        QFile::remove(target);
        return false;
    });
    const bool written = co_await writing;
    co_return written ? target : QString();
}

} // namespace lirune
