#include "features/chat/pages/message_file_paths.h"

#include "core/services/api/api_config.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/file_kind.h"

#include <QCryptographicHash>
#include <QUrl>

namespace lirune::message_files {

namespace {

QString keptFilePath(const QString &cacheDir, const QString &mediaUrl, const std::optional<QString> &name) {
    const QByteArray key = QCryptographicHash::hash(fullMediaUrl(mediaUrl).toUtf8(), QCryptographicHash::Sha256);
    const QString folder = QString::fromLatin1(key.toHex());
    return cacheDir + QLatin1Char('/') + folder + QLatin1Char('/') +
           FileKind::storedName(name).value_or(QStringLiteral("file"));
}

} // namespace

QString fullMediaUrl(const QString &mediaUrl) {
    if (mediaUrl.isEmpty()) return {};
    return ApiConfig::getMediaUrl(mediaUrl);
}

QString lastUrlSegment(const QString &mediaUrl) {
    const QString path = QUrl(mediaUrl).path();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString openCachePath(const QString &cacheDir, const MessageItem &m) {
    const QString url = m.mediaUrl.value_or(QString());
    const bool named = m.fileName && !m.fileName->isEmpty();
    return keptFilePath(cacheDir, url, named ? m.fileName : std::optional<QString>(lastUrlSegment(url)));
}

QString revealCachePath(const QString &cacheDir, const MessageItem &m) {
    const QString url = m.mediaUrl.value_or(QString());
    return keptFilePath(cacheDir, url, lastUrlSegment(url));
}

QString proposedSaveName(const MessageItem &m, qint64 nowMs) {
    const QString ms = QString::number(nowMs);
    switch (m.type) {
    case MessageItemType::image: return QStringLiteral("image_") + ms + QStringLiteral(".jpg");
    case MessageItemType::video: return QStringLiteral("video_") + ms + QStringLiteral(".mp4");
    case MessageItemType::voice: return QStringLiteral("voice_") + ms + QStringLiteral(".m4a");
    case MessageItemType::file:
        if (const std::optional<QString> name = FileKind::storedName(m.fileName)) return *name;
        break;
    default: break;
    }
    return QStringLiteral("file_") + ms;
}

} // namespace lirune::message_files
