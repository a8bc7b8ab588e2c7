#include "xdg_photo_library.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>
#include <algorithm>

namespace lirune::linux_platform {

namespace {

using PhotoAssetType = platform::PhotoLibrary::AssetType;
using PhotoKind = platform::PhotoLibrary::Kind;

bool xdgKindMatches(PhotoKind kind, PhotoAssetType type) {
    switch (kind) {
    case PhotoKind::images: return type == PhotoAssetType::image;
    case PhotoKind::videos: return type == PhotoAssetType::video;
    case PhotoKind::both: return type == PhotoAssetType::image || type == PhotoAssetType::video;
    }
    return false;
}

QString xdgCanonical(const QString &path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QString() : c;
}

// A JPEG of `image` scaled to cover width x height (aspect kept).
std::optional<QByteArray> xdgJpeg(QImage image, int width, int height, int quality) {
    if (image.isNull()) return std::nullopt;
    if (width > 0 && height > 0 && (image.width() > width || image.height() > height))
        image = image.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality < 0 ? 90 : quality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) return std::nullopt;
    return bytes;
}

} // namespace

XdgPhotoLibrary::XdgPhotoLibrary(QString picturesFolder, QString videosFolder, VideoFrameFn videoFrame,
                                 VideoDurationFn videoDuration)
    : _pictures(std::move(picturesFolder)), _videos(std::move(videosFolder)), _videoFrame(std::move(videoFrame)),
      _videoDuration(std::move(videoDuration)) {
    if (_pictures.isEmpty()) _pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (_videos.isEmpty()) _videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QCoro::Task<platform::PhotoLibrary::Permission> XdgPhotoLibrary::requestPermission() { co_return Permission::full; }

QList<XdgPhotoLibrary::Entry> XdgPhotoLibrary::scan() const {
    QList<Entry> out;
    QSet<QString> seen;
    const QMimeDatabase mimes;
    const QStringList roots{xdgCanonical(_pictures), xdgCanonical(_videos)};
    QStringList scanned = roots;
    for (const QString &folder : _added) scanned << xdgCanonical(folder);
    for (const QString &canonicalRoot : scanned) {
        if (canonicalRoot.isEmpty()) continue;
        QDirIterator it(canonicalRoot, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            const QString canonical = xdgCanonical(path);
            if (canonical.isEmpty() || seen.contains(canonical)) continue;
            seen.insert(canonical);
            const QString mime = mimes.mimeTypeForFile(info).name();
            Entry e;
            e.path = canonical;
            // Files right in an XDG folder are only in the album of all
            // assets; an added folder is an album of its own.
            e.folder = QFileInfo(canonical).absolutePath();
            if (roots.contains(e.folder)) e.folder.clear();
            e.type = mime.startsWith(QLatin1String("image/"))   ? AssetType::image
                     : mime.startsWith(QLatin1String("video/")) ? AssetType::video
                                                                : AssetType::other;
            e.modified = info.lastModified();
            if (e.type != AssetType::other) out.append(e);
        }
    }
    // Newest first; equal times by path so the order is stable.
    std::sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.path < b.path;
    });
    return out;
}

QList<XdgPhotoLibrary::Entry> XdgPhotoLibrary::albumEntries(const QString &albumId, Kind kind) const {
    QList<Entry> out;
    const bool all = albumId == QLatin1String(kAllAlbumId);
    for (const Entry &e : scan())
        if (xdgKindMatches(kind, e.type) && (all || (!e.folder.isEmpty() && e.folder == albumId))) out.append(e);
    return out;
}

bool XdgPhotoLibrary::isLibraryFile(const QString &path) const {
    const QString canonical = xdgCanonical(path);
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile()) return false;
    for (const QString &root : QStringList{_pictures, _videos} + _added) {
        const QString r = xdgCanonical(root);
        if (!r.isEmpty() && canonical.startsWith(r + QLatin1Char('/'))) return true;
    }
    return false;
}

QCoro::Task<QList<platform::PhotoLibrary::Album>> XdgPhotoLibrary::albums(Kind kind) {
    const QList<Entry> entries = scan();
    QList<Album> out;
    QStringList folders;
    bool any = false;
    for (const Entry &e : entries) {
        if (!xdgKindMatches(kind, e.type)) continue;
        any = true;
        if (!e.folder.isEmpty() && !folders.contains(e.folder)) folders.append(e.folder);
    }
    if (!any) co_return out;
    out.append(Album{QString::fromLatin1(kAllAlbumId), QStringLiteral("所有")});
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName().localeAwareCompare(QFileInfo(b).fileName()) < 0;
    });
    for (const QString &f : folders) out.append(Album{f, QFileInfo(f).fileName()});
    co_return out;
}

QCoro::Task<int> XdgPhotoLibrary::assetCount(QString albumId, Kind kind) {
    co_return int(albumEntries(albumId, kind).size());
}

QCoro::Task<QList<platform::PhotoLibrary::Asset>> XdgPhotoLibrary::assets(QString albumId, Kind kind, int start,
                                                                          int end) {
    const QList<Entry> entries = albumEntries(albumId, kind);
    QList<Asset> out;
    for (int i = std::max(0, start); i < std::min<int>(end, int(entries.size())); ++i) {
        const Entry &e = entries.at(i);
        Asset a;
        a.id = e.path;
        a.type = e.type;
        if (e.type == AssetType::video) a.durationSeconds = _videoDuration ? _videoDuration(e.path) : 0;
        out.append(a);
    }
    co_return out;
}

QCoro::Task<std::optional<QByteArray>> XdgPhotoLibrary::thumbnail(QString assetId, int width, int height,
                                                                  int quality) {
    if (!isLibraryFile(assetId)) co_return std::nullopt;
    const bool video = QMimeDatabase().mimeTypeForFile(assetId).name().startsWith(QLatin1String("video/"));
    VideoFrameFn frame = _videoFrame;
    if (video && !frame) co_return std::nullopt;
    // Decoding runs off the event loop. (The future is bound first: a lambda
    // made inside a co_await expression has its captures destroyed twice.)
    auto decoding = QtConcurrent::run([assetId, width, height, quality, video, frame]() -> std::optional<QByteArray> {
        QImage image;
        if (video) {
            try {
                image = frame(assetId);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        } else {
            QImageReader reader(assetId);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            if (size.isValid() && width > 0 && height > 0 && (size.width() > width || size.height() > height))
                reader.setScaledSize(size.scaled(width, height, Qt::KeepAspectRatioByExpanding));
            image = reader.read();
        }
        return xdgJpeg(std::move(image), width, height, quality);
    });
    co_return co_await decoding;
}

QCoro::Task<std::optional<QString>> XdgPhotoLibrary::file(QString assetId) {
    if (!isLibraryFile(assetId)) co_return std::nullopt;
    co_return xdgCanonical(assetId);
}

QCoro::Task<std::optional<QByteArray>> XdgPhotoLibrary::originBytes(QString assetId) {
    if (!isLibraryFile(assetId)) co_return std::nullopt;
    QFile f(assetId);
    if (!f.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return f.readAll();
}

} // namespace lirune::linux_platform
