#include "core/utils/image_compress_util.h"

#include "core/async/scheduler.h"
#include "core/log/log.h"
#include "core/utils/app_temp_dir.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace lirune {
namespace {

} // namespace

bool ImageCompressUtil::reencode(const QString &source, const QString &target) {
    QImageReader reader(source);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return false;
    const double scale = std::min(1.0, std::max(double(kMinSide) / image.width(), double(kMinSide) / image.height()));
    if (scale < 1.0) {
        const QSize size(std::max(1, qRound(image.width() * scale)), std::max(1, qRound(image.height() * scale)));
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        QImageWriter writer(target, "jpeg");
        writer.setQuality(kQuality);
        if (writer.write(image)) return true;
        QFile::remove(target);
    }
    return false;
}

QString ImageCompressUtil::_formatSize(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes >= 1048576) return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QCoro::Task<QString> ImageCompressUtil::compressImage(QString path) {
    try {
        const QFileInfo info(path);
        if (!info.isFile()) co_return path;
        const qint64 size = info.size();
        if (size < kMinBytes) {
            LOG_LINE("ImageCompress", QStringLiteral("Skip: file size ") + _formatSize(size) + QStringLiteral(" < threshold"));
            co_return path;
        }
        LOG_LINE("ImageCompress", QStringLiteral("Compressing: ") + _formatSize(size));
        const QString target = reserveAppTemporaryFile(QStringLiteral("compressed_"), QStringLiteral(".jpg"));
        bool written = false;
        if (!target.isEmpty()) {
            auto future = QtConcurrent::run([path, target] {
                if (reencode(path, target)) return true;
                QFile::remove(target);
                return false;
            });
            written = co_await future;
        }
        if (!written) {
            LOG_LINE("ImageCompress", QStringLiteral("Failed, using original"));
            co_return path;
        }
        const qint64 newSize = QFileInfo(target).size();
        const double saving = (1.0 - double(newSize) / double(size)) * 100.0;
        LOG_LINE("ImageCompress", QStringLiteral("Done: ") + _formatSize(size) + QStringLiteral(" -> ") +
                                      _formatSize(newSize) + QStringLiteral(" (-") + QString::number(saving, 'f', 1) +
                                      QStringLiteral("%)"));
        if (newSize < size) co_return target;
        LOG_LINE("ImageCompress", QStringLiteral("Compressed larger, using original"));
        QFile::remove(target);
        co_return path;
    } catch (const std::exception &e) {
        LOG_LINE("ImageCompress", QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
        co_return path;
    }
}

} // namespace lirune
