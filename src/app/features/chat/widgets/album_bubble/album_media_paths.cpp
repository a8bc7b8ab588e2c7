#include "features/chat/widgets/album_bubble/album_media_paths.h"

#include "core/services/api/api_config.h"
#include "features/chat/widgets/album_bubble/album_content.h"
#include "features/chat/widgets/album_bubble/album_local_overrides.h"

#include <QFileInfo>

namespace lirune {

namespace {

// A path read from the album: the upload map's file when it names one.
struct AlbumPathChoice {
    QString path;
    bool fromOverride = false;
};

AlbumPathChoice albumOverridden(const QString &source) {
    auto it = kAlbumLocalOverrides.constFind(source);
    if (it != kAlbumLocalOverrides.constEnd()) return {*it, true};
    return {source, false};
}

MediaPictureSource albumPictureAt(const AlbumPathChoice &choice, bool mine) {
    using K = MediaPictureSource::Kind;
    if (choice.path.isEmpty()) return {};
    if (AlbumMediaPaths::isLocalFile(choice.path) && (mine || choice.fromOverride)) {
        // A missing own file fails like a picture that cannot be read.
        return {K::file, choice.path};
    }
    if (AlbumMediaPaths::isLocalFile(choice.path)) return {K::network, ApiConfig::getMediaUrl(choice.path)};
    return {K::network, AlbumMediaPaths::resolveUrl(choice.path)};
}

} // namespace

bool AlbumMediaPaths::isLocalFile(const QString &text) {
    return text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("/uploads"));
}

QString AlbumMediaPaths::resolveUrl(const QString &text) {
    if (text.startsWith(QLatin1String("http")) || isLocalFile(text)) return text;
    return ApiConfig::getMediaUrl(text);
}

MediaPictureSource AlbumMediaPaths::cellSource(const AlbumMediaItem &item, bool mine) {
    const QString source = item.thumb && !item.thumb->isEmpty() ? *item.thumb : item.url;
    return albumPictureAt(albumOverridden(source), mine);
}

MediaPictureSource AlbumMediaPaths::picturePageSource(const AlbumMediaItem &item, bool mine) {
    return albumPictureAt(albumOverridden(item.url), mine);
}

MediaPictureSource AlbumMediaPaths::videoPageSource(const AlbumMediaItem &item, bool mine) {
    const QString t = item.thumb.value_or(QString());
    if (t.isEmpty()) return {};
    const AlbumPathChoice chosen = albumOverridden(t);
    if (chosen.fromOverride && fileExistsCached(chosen.path))
        return {MediaPictureSource::Kind::file, chosen.path};
    return albumPictureAt({t, false}, mine);
}

std::optional<AlbumMediaPaths::Player> AlbumMediaPaths::player(const AlbumMediaItem &item, bool mine) {
    if (item.url.isEmpty()) return std::nullopt;
    Player out;
    out.videoUrl = item.url.startsWith(QLatin1String("http")) ? item.url : ApiConfig::getMediaUrl(item.url);
    const AlbumPathChoice local = albumOverridden(item.url);
    QString file;
    if (local.fromOverride) file = local.path;
    else if (mine && isLocalFile(item.url)) file = item.url; // the own album still being sent
    if (!file.isEmpty() && QFileInfo::exists(file)) out.localPath = file;
    const QString t = item.thumb.value_or(QString());
    if (!t.isEmpty()) {
        const AlbumPathChoice still = albumOverridden(t);
        if ((still.fromOverride || mine) && isLocalFile(still.path) && QFileInfo::exists(still.path))
            out.thumbnailUrl = still.path;
        else
            out.thumbnailUrl = t.startsWith(QLatin1String("http")) ? t : ApiConfig::getMediaUrl(t);
    }
    return out;
}

} // namespace lirune
