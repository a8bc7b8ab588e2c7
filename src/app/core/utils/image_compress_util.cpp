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

QCoro::Task<QString> ImageCompressUtil::compressImage(QString path) {
    try {
        const QFileInfo info(path);
        if (!info.isFile() || info.size() < kMinBytes) co_return path;
        const QString target = reserveAppTemporaryFile(QStringLiteral("compressed_"), QStringLiteral(".jpg"));
        if (target.isEmpty()) co_return path;
        auto future = QtConcurrent::run([path, target] {
            if (!reencode(path, target)) {
                QFile::remove(target);
                return false;
            }
            if (QFileInfo(target).size() >= QFileInfo(path).size()) {
                QFile::remove(target);
                return false;
            }
            return true;
        });
        const bool smaller = co_await future;
        co_return smaller ? target : path;
    } catch (const std::exception &e) {
        LOG_LINE("ImageCompress", QStringLiteral("Compression failed: ") + QString::fromUtf8(e.what()));
        co_return path;
    }
}

} // namespace lirune
