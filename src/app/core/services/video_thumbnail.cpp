#include "core/services/video_thumbnail.h"

#include "core/utils/app_module.h"

#include <QCoroFuture>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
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
        QString why;
        fn = reinterpret_cast<LiruneVideoFirstFrameFn>(
            loadAppModuleSymbol(QStringLiteral("libLiruneVideo.so"), LIRUNE_VIDEO_FIRST_FRAME_SYMBOL, &why));
        if (!fn) loadError = QStringLiteral("video decoder unavailable: ") + why;
    });
    if (!fn && error) *error = loadError;
    return fn;
}

} // namespace

int VideoThumbnail::durationSeconds(const QString &videoPath) {
    static const auto fn = reinterpret_cast<LiruneVideoDurationFn>(
        loadAppModuleSymbol(QStringLiteral("libLiruneVideo.so"), LIRUNE_VIDEO_DURATION_SYMBOL, nullptr));
    int seconds = 0;
    QString error;
    return fn && fn(&videoPath, &seconds, &error) ? seconds : 0;
}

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
