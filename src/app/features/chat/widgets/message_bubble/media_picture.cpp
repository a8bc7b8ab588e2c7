/*
 * Decides where a message's picture is read from, how large its box is and at what width it is
 * decoded. The bubble and the viewer follow nearly the same source rules, but the bubble uses
 * remembered file checks and the viewer asks the disk. Dereferencing the local path relies on the
 * check before it, which is true only for a path that is set and not empty.
 */
#include "features/chat/widgets/message_bubble/media_picture.h"

#include "core/services/api/api_config.h"
#include "features/chat/providers/message_item.h"

#include <QFileInfo>
#include <QSet>
#include <cmath>

namespace lirune {

namespace {

bool isServerPath(const QString &path) { return path.startsWith(QLatin1String("/uploads")); }

// A local path of the message's own picture: the sender's copy kept while sending.
bool usableLocalPath(const MessageItem &m) {
    const QString p = m.localPath.value_or(QString());
    return !p.isEmpty() && !isServerPath(p);
}

// A `mediaUrl` naming a file of this machine, honoured only for own messages.
bool mediaUrlIsOwnLocalPath(const MessageItem &m, const QString &url) {
    return m.isMine && url.startsWith(QLatin1Char('/')) && !isServerPath(url);
}

QString networkAddress(const QString &url) {
    // Everything without this prefix goes through the API host, including a local-looking path in
    // another user's message.
    if (url.startsWith(QLatin1String("http"))) return url;
    return ApiConfig::getMediaUrl(url);
}

} // namespace

bool fileExistsCached(const QString &path) {
    static QSet<QString> existing;
    if (path.isEmpty()) return false;
    if (existing.contains(path)) return true;
    // A miss is not remembered, so a file that appears later is still found.
    if (!QFileInfo::exists(path)) return false;
    existing.insert(path);
    return true;
}

MediaPictureSource mediaPictureSource(const MessageItem &m) {
    using K = MediaPictureSource::Kind;
    if (usableLocalPath(m) && fileExistsCached(*m.localPath)) return {K::file, *m.localPath};
    const QString url = m.mediaUrl.value_or(QString());
    if (url.isEmpty()) return {};
    if (mediaUrlIsOwnLocalPath(m, url)) return {K::file, url};
    return {K::network, networkAddress(url)};
}

MediaPictureSource imageViewerSource(const MessageItem &m) {
    using K = MediaPictureSource::Kind;
    // If the local copy has gone since, the viewer falls through to the media address.
    if (usableLocalPath(m) && QFileInfo::exists(*m.localPath)) return {K::file, *m.localPath};
    if (!m.mediaUrl) return {};
    const QString url = *m.mediaUrl;
    if (mediaUrlIsOwnLocalPath(m, url)) return {K::file, url};
    if (url.isEmpty()) return {};
    return {K::network, networkAddress(url)};
}

QSizeF imageBubbleSize(const MessageItem &m) {
    if (!m.width || !m.height || *m.width <= 0 || *m.height <= 0) return {280, 201.6};
    const double a = std::clamp(double(*m.width) / double(*m.height), 0.5, 2.2);
    const double h = 280 / a;
    // A 1000 by 500 picture gives 280 by 140. One of 500 by 1000 would be 560 high, so it becomes
    // 200 by 400.
    if (h > 400) return {400 * a, 400};
    return {280, h};
}

bool imageBubbleCovers(const MessageItem &m) { return m.width && m.height && *m.width >= 1 && *m.height >= 1; }

int pictureDecodeWidth(double logicalWidth, double devicePixelRatio) {
    const double px = logicalWidth * devicePixelRatio;
    // Tested before rounding, since lround has no defined result for infinity or NaN. A width of
    // 280 at ratio 2 decodes at 560, and at ratio 4 the 1120 is cut to 1080.
    if (!std::isfinite(px) || !(px > 0)) return 720;
    return std::clamp(int(std::lround(px)), 200, 1080);
}

} // namespace lirune
