#pragma once

#include "core/platform/platform_plugin.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace lirune::platform {

// The user's photo library: albums of pictures and videos and their assets.
class PhotoLibrary : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "photo_library";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::PhotoLibrary; }

    enum class Kind { images, videos, both };
    enum class AssetType { image, video, other };

    struct Album {
        QString id;
        QString name;
    };
    struct Asset {
        QString id;
        AssetType type = AssetType::other;
        int durationSeconds = 0; // videos only
    };

    // Read and write access as the user granted it; only `full` lets the
    // picker open.
    enum class Permission { denied, limited, full };
    virtual QCoro::Task<Permission> requestPermission() = 0;

    // The albums holding assets of `kind`, the album of all assets first.
    virtual QCoro::Task<QList<Album>> albums(Kind kind) = 0;
    virtual QCoro::Task<int> assetCount(QString albumId, Kind kind) = 0;
    // Assets [start, end) of the album in its order.
    virtual QCoro::Task<QList<Asset>> assets(QString albumId, Kind kind, int start, int end) = 0;
    // A JPEG picture of the asset that fits width x height; none when it
    // cannot be made. quality < 0: the library's default.
    virtual QCoro::Task<std::optional<QByteArray>> thumbnail(QString assetId, int width, int height,
                                                             int quality) = 0;
    // The asset's file on disk, or none.
    virtual QCoro::Task<std::optional<QString>> file(QString assetId) = 0;
    // The bytes of the asset's source file as first stored, or none.
    virtual QCoro::Task<std::optional<QByteArray>> originBytes(QString assetId) = 0;
    // Folders the user added to the library besides its own (absolute
    // paths); a library without such folders ignores them.
    virtual void setAddedFolders(const QStringList &folders) { Q_UNUSED(folders) }
};

} // namespace lirune::platform
