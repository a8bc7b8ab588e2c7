#include "shared/widgets/network_images.h"

#include "core/async/shared_future.h"
#include "core/services/file_cache/file_cache_manager.h"
#include "core/services/memory_image_cache.h"
#include "core/services/network_image_cache_manager.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {
namespace {

QString networkImageKey(const QString &url, QSize px) {
    return QStringLiteral("net:%1@%2x%3").arg(url).arg(px.width()).arg(px.height());
}

QSet<QString> &networkImageFailures() {
    static QSet<QString> failures;
    return failures;
}

QHash<QString, SharedFuture<QImage>> &networkImageLoads() {
    static QHash<QString, SharedFuture<QImage>> loads;
    return loads;
}

QImage decodeNetworkImage(const QString &file, QSize px) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (size.isValid()) {
        if (turned) size.transpose();
        QSize scaled = NetworkImages::decodeSizeFor(size, px);
        if (scaled != size) {
            if (turned) scaled.transpose();
            reader.setScaledSize(scaled);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QCoro::Task<void> runNetworkImageLoad(QString url, QSize px, QString key, Completer<QImage> done) {
    QImage image;
    const std::optional<QString> file = co_await NetworkImageCacheManager::instance().getSingleFile(url);
    if (file && QFileInfo::exists(*file)) {
        QFuture<QImage> work = QtConcurrent::run([f = *file, px] { return decodeNetworkImage(f, px); });
        image = co_await work;
    }
    if (image.isNull()) networkImageFailures().insert(key);
    else MemoryImageCache::instance().insert(key, image);
    networkImageLoads().remove(key);
    done.complete(image);
}

} // namespace

QSize NetworkImages::decodeSizeFor(QSize source, QSize px) {
    if (!source.isValid() || source.isEmpty() || px.width() <= 0) return source;
    // A zero height limits the width only.
    const double scale = px.height() <= 0
                             ? double(px.width()) / source.width()
                             : std::max(double(px.width()) / source.width(), double(px.height()) / source.height());
    if (scale >= 1.0) return source;
    return QSize(std::max(1, int(source.width() * scale + 0.5)), std::max(1, int(source.height() * scale + 0.5)));
}

QImage NetworkImages::cached(const QString &url, QSize px) {
    if (url.isEmpty()) return {};
    return MemoryImageCache::instance().find(networkImageKey(url, px));
}

bool NetworkImages::failed(const QString &url, QSize px) {
    return url.isEmpty() || networkImageFailures().contains(networkImageKey(url, px));
}

void NetworkImages::clearFailures() { networkImageFailures().clear(); }

QString NetworkImages::keyOf(const QString &url, QSize px) { return networkImageKey(url, px); }

QImage NetworkImages::cachedByKey(const QString &key) { return MemoryImageCache::instance().find(key); }

bool NetworkImages::failedByKey(const QString &key) { return networkImageFailures().contains(key); }

QCoro::Task<QImage> NetworkImages::load(QString url, QSize px) {
    if (url.isEmpty()) co_return QImage();
    const QString key = networkImageKey(url, px);
    const QImage hit = MemoryImageCache::instance().find(key);
    if (!hit.isNull()) co_return hit;
    auto &loads = networkImageLoads();
    SharedFuture<QImage> pending = loads.value(key);
    if (!pending.isValid()) {
        Completer<QImage> done;
        pending = done.future();
        loads.insert(key, pending);
        runNetworkImageLoad(url, px, key, done);
    }
    co_return co_await pending;
}

} // namespace lirune
