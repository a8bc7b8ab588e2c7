#include "shared/widgets/picture_decoding.h"

#include "core/services/memory_image_cache.h"

#include <QCoroFuture>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstring>
#include <sys/mman.h>

namespace lirune {

namespace {

struct MappedPixels {
    size_t length;
};
constexpr size_t kMappedHeader = 64; // keeps the pixels 64-byte aligned

void unmapPixels(void *info) {
    auto *mapped = static_cast<MappedPixels *>(info);
    munmap(mapped, mapped->length);
}

} // namespace

QImage inOwnPages(const QImage &image) {
    if (image.isNull()) return image;
    const size_t bytes = size_t(image.sizeInBytes());
    const size_t length = kMappedHeader + bytes;
    void *base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return image;
    auto *mapped = static_cast<MappedPixels *>(base);
    mapped->length = length;
    uchar *pixels = static_cast<uchar *>(base) + kMappedHeader;
    std::memcpy(pixels, image.constBits(), bytes);
    QImage out(pixels, image.width(), image.height(), image.bytesPerLine(), image.format(), &unmapPixels, mapped);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage readPictureFile(const QString &file, int width) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (size.isValid() && width > 0) {
        if (turned) size.transpose();
        if (size.width() > width) {
            QSize scaled(width, std::max(1, int(std::lround(double(size.height()) * width / size.width()))));
            if (turned) scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString pictureCacheKey(const QString &file, int width) { return QStringLiteral("picture:%1@%2").arg(file).arg(width); }

QCoro::Task<QImage> decodePicture(QString file, int width) {
    const QString key = pictureCacheKey(file, width);
    const QImage hit = MemoryImageCache::chatPictures().find(key);
    if (!hit.isNull()) co_return hit;
    QFuture<QImage> work = QtConcurrent::run([file, width] { return inOwnPages(readPictureFile(file, width)); });
    QImage image = co_await work;
    if (!image.isNull()) MemoryImageCache::chatPictures().insert(key, image);
    co_return image;
}

} // namespace lirune
