#include "core/services/video_thumbnail.h"

#include <QCoroFuture>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QFileInfo>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>
#include <dlfcn.h>
#include <mutex>
#include <stdexcept>

#include "video_frame_decoder.h"

namespace lirune {
namespace {

// The decoder module lives next to libApp.so.
LiruneVideoFirstFrameFn decoder(QString *error) {
    static LiruneVideoFirstFrameFn fn = nullptr;
    static QString loadError;
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void *>(&decoder), &info) || !info.dli_fname) {
            loadError = QStringLiteral("cannot locate the application library");
            return;
        }
        const QString dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        auto *lib = new QLibrary(dir + QStringLiteral("/libLiruneVideo.so"));
        if (!lib->load()) {
            loadError = QStringLiteral("video decoder unavailable: ") + lib->errorString();
            return;
        }
        fn = reinterpret_cast<LiruneVideoFirstFrameFn>(lib->resolve(LIRUNE_VIDEO_FIRST_FRAME_SYMBOL));
        if (!fn) loadError = QStringLiteral("video decoder unavailable: entry point missing");
    });
    if (!fn && error) *error = loadError;
    return fn;
}

} // namespace

QImage VideoThumbnail::firstFrame(const QString &videoPath) {
    QString error;
    const LiruneVideoFirstFrameFn fn = decoder(&error);
    if (!fn) throw std::runtime_error(error.toStdString());
    QImage frame;
    if (!fn(&videoPath, &frame, &error)) throw std::runtime_error(error.toStdString());
    return frame;
}

QCoro::Task<std::optional<QString>> VideoThumbnail::thumbnailFile(QString videoPath, QString directory, int maxWidth,
                                                                 int quality) {
    if (videoPath.isEmpty()) co_return std::nullopt;
    struct Outcome {
        QString path;
        QString error;
    };
    auto future = QtConcurrent::run([videoPath, directory, maxWidth, quality]() -> Outcome {
        try {
            QImage image = firstFrame(videoPath);
            if (maxWidth > 0 && image.width() > maxWidth)
                image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
            QDir().mkpath(directory);
            QTemporaryFile file(QDir(directory).filePath(QStringLiteral("video_thumb_XXXXXX.jpg")));
            file.setAutoRemove(false);
            if (!file.open()) return {{}, QStringLiteral("cannot create thumbnail file")};
            QImageWriter writer(&file, "jpeg");
            writer.setQuality(quality);
            if (!writer.write(image)) {
                file.remove();
                return {{}, QStringLiteral("cannot write thumbnail: ") + writer.errorString()};
            }
            return {file.fileName(), {}};
        } catch (const std::exception &e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    });
    const Outcome outcome = co_await future;
    if (outcome.path.isEmpty()) throw std::runtime_error(outcome.error.toStdString());
    co_return outcome.path;
}

} // namespace lirune
