#pragma once

#include "core/platform/photo_library.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <functional>

namespace lirune::linux_platform {

// The photo library of this desktop: the pictures and videos under the XDG
// Pictures and Videos folders and the folders the user added. The album
// "所有" holds every asset, newest first; each folder below the XDG ones and
// each added folder (and folder below it) that holds assets is an album of
// its own.
// Kinds come from the files' MIME types; asset ids are the files' absolute
// paths. Access is always full.
class XdgPhotoLibrary final : public platform::PhotoLibrary {
public:
    static constexpr const char *kAllAlbumId = "all";
    // The first frame of a video, upright; throws when there is none.
    using VideoFrameFn = std::function<QImage(const QString &path)>;
    // The length of a video in whole seconds; 0 when unknown.
    using VideoDurationFn = std::function<int(const QString &path)>;

    // Empty folders: the XDG ones of the user.
    XdgPhotoLibrary(QString picturesFolder = {}, QString videosFolder = {}, VideoFrameFn videoFrame = {},
                    VideoDurationFn videoDuration = {});

    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<QList<Album>> albums(Kind kind) override;
    QCoro::Task<int> assetCount(QString albumId, Kind kind) override;
    QCoro::Task<QList<Asset>> assets(QString albumId, Kind kind, int start, int end) override;
    QCoro::Task<std::optional<QByteArray>> thumbnail(QString assetId, int width, int height, int quality) override;
    QCoro::Task<std::optional<QString>> file(QString assetId) override;
    QCoro::Task<std::optional<QByteArray>> originBytes(QString assetId) override;
    void setAddedFolders(const QStringList &folders) override { _added = folders; }

private:
    struct Entry {
        QString path;
        QString folder;
        AssetType type = AssetType::other;
        QDateTime modified;
    };
    QList<Entry> scan() const;
    QList<Entry> albumEntries(const QString &albumId, Kind kind) const;
    bool isLibraryFile(const QString &path) const;

    QString _pictures;
    QString _videos;
    QStringList _added;
    VideoFrameFn _videoFrame;
    VideoDurationFn _videoDuration;
};

} // namespace lirune::linux_platform
