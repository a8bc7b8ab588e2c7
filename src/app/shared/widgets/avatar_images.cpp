/*
 * Turns avatar URLs into local files and files into small square images ready to draw.
 * resolveFile() asks the disk cache for a URL's file and notes it in AvatarFileMemo, so that
 * existingFile() can later answer at once without waiting. decode() looks in the memory cache
 * first and otherwise decodes on a worker thread, storing the image under file and size for
 * cached() to find.
 */
#include "shared/widgets/avatar_images.h"

#include "core/services/avatar_cache_manager.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/memory_image_cache.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {
namespace {

QString imageKey(const QString &file, int px) { return QStringLiteral("avatar:%1@%2").arg(file).arg(px); }

QImage decodeCovering(const QString &file, int px) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && px > 0) {
        // size() and setScaledSize() work before the stored rotation is applied, so width and
        // height are swapped for the calculation and swapped back afterwards. The bit test also
        // matches a 270 degree turn.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
        const double scale = std::max(double(px) / size.width(), double(px) / size.height());
        if (scale < 1.0) {
            // Example: 4000x3000 for px 100 is decoded at 133x100, then cut to the middle 100x100.
            // The lower bound of px keeps rounding from making a side too short.
            QSize scaled(std::max(px, int(size.width() * scale + 0.5)), std::max(px, int(size.height() * scale + 0.5)));
            if (reader.transformation() & QImageIOHandler::TransformationRotate90) scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Keep the centre square only: that is all the avatar shows.
    const int side = std::min(image.width(), image.height());
    if (image.width() != image.height())
        image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (side > px && px > 0) image = image.scaled(px, px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

AvatarFileMemo &AvatarFileMemo::instance() {
    static AvatarFileMemo memo;
    return memo;
}

std::optional<QString> AvatarFileMemo::existingFile(const QString &url) const {
    const auto it = _index.constFind(url);
    if (it == _index.constEnd()) return std::nullopt;
    const QString file = (*it)->file;
    if (!QFileInfo::exists(file)) return std::nullopt;
    return file;
}

void AvatarFileMemo::put(const QString &url, const QString &file) {
    auto it = _index.find(url);
    if (it != _index.end()) {
        // The index holds positions in _entries, so the entry is erased through it before the
        // index loses it. Putting a known URL again makes it the newest and evicts nothing else.
        _entries.erase(*it);
        _index.erase(it);
    } else if (int(_entries.size()) >= kCapacity) {
        _index.remove(_entries.front().url);
        _entries.pop_front();
    }
    _entries.push_back(Entry{url, file});
    _index.insert(url, std::prev(_entries.end()));
}

QStringList AvatarFileMemo::urlsOldestFirst() const {
    QStringList out;
    for (const Entry &e : _entries) out << e.url;
    return out;
}

void AvatarFileMemo::clear() {
    _entries.clear();
    _index.clear();
}

QImage AvatarImages::cached(const QString &file, int px) {
    if (file.isEmpty()) return {};
    return MemoryImageCache::instance().find(imageKey(file, px));
}

QCoro::Task<QImage> AvatarImages::decode(QString file, int px) {
    const QImage hit = cached(file, px);
    if (!hit.isNull()) co_return hit;
    QFuture<QImage> work = QtConcurrent::run([file, px] { return decodeCovering(file, px); });
    QImage image = co_await work;
    // A failed decode is not stored, so the next call tries the file again.
    if (!image.isNull()) MemoryImageCache::instance().insert(imageKey(file, px), image);
    co_return image;
}

QCoro::Task<std::optional<QString>> AvatarImages::resolveFile(QString url) {
    if (url.isEmpty()) co_return std::nullopt;
    const std::optional<QString> file = co_await AvatarCacheManager::instance().getSingleFile(url);
    if (!file || !QFileInfo::exists(*file)) co_return std::nullopt;
    AvatarFileMemo::instance().put(url, *file);
    co_return file;
}

} // namespace lirune
