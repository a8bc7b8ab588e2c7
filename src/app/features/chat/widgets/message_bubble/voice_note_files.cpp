/*
 * Turns a voice note's media address into a playable file on disk. ensureLocal tries the
 * remembered path, then the file that the address and message id lead to, then a download already
 * running for that file, and only then starts its own. The remembered paths, the running downloads
 * and the network manager are statics shared by all callers without a lock, so calls must stay on
 * one thread.
 */
#include "features/chat/widgets/message_bubble/voice_note_files.h"

#include "core/async/shared_future.h"
#include "core/log/log.h"
#include "core/services/api/api_config.h"
#include "core/services/app_network_manager.h"
#include "core/services/file_cache/cache_file_name.h"
#include "core/services/file_cache/file_download.h"
#include "core/utils/app_temp_dir.h"
#include "core/utils/path_segment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>

namespace lirune {

namespace {

QHash<QString, QString> &voiceFileCache() {
    static QHash<QString, QString> files;
    return files;
}

QHash<QString, SharedFuture<std::optional<QString>>> &voiceDownloadsInFlight() {
    static QHash<QString, SharedFuture<std::optional<QString>>> running;
    return running;
}

QNetworkAccessManager *voiceNetwork() {
    static QPointer<QNetworkAccessManager> nam;
    // The QPointer turns null if the manager is destroyed elsewhere, and the next call then makes
    // a new one.
    if (!nam) nam = newAppNetworkManager();
    return nam.data();
}

bool voiceFileUsable(const QString &path) {
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

QCoro::Task<std::optional<QString>> downloadVoiceNote(QString url, QString target) {
    LOG_LINE("VoiceBubble", QStringLiteral("downloading: ") + urlWithoutQuery(url));
    auto fetching = downloadToFile(voiceNetwork(), url, target, VoiceNoteFiles::kReceiveTimeoutMs);
    const DownloadOutcome out = co_await std::move(fetching);
    LOG_LINE("VoiceBubble", QStringLiteral("download status=%1 bytes=%2")
                                .arg(out.status)
                                .arg(out.ok ? QFileInfo(target).size() : 0));
    // A failure is not remembered, so the next request for the note tries the download again.
    if (!out.ok) {
        if (!out.error.isEmpty()) LOG_LINE("VoiceBubble", QStringLiteral("download error: ") + out.error);
        co_return std::nullopt;
    }
    voiceFileCache().insert(url, target);
    LOG_LINE("VoiceBubble", QStringLiteral("local file ready: %1 (%2 bytes)").arg(target).arg(QFileInfo(target).size()));
    co_return target;
}

} // namespace

// "/a/b.m4a" and "a/b.m4a" both become the origin followed by "/a/b.m4a".
QString VoiceNoteFiles::voiceUrl(const QString &mediaUrl) {
    if (mediaUrl.startsWith(QLatin1String("http"))) return mediaUrl;
    if (mediaUrl.startsWith(QLatin1Char('/'))) return ApiConfig::mediaOrigin() + mediaUrl;
    return ApiConfig::mediaOrigin() + QLatin1Char('/') + mediaUrl;
}

QString VoiceNoteFiles::localPathFor(const QString &url, const QString &messageId) {
    // The query goes first, so a slash or dot inside it cannot end up in the name:
    // ".../v/a.mp3?t=1.5" for message 42 gives voice_42.mp3.
    const QString base = urlWithoutQuery(url);
    const QString name = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    const QString ext = name.contains(QLatin1Char('.')) ? cacheFileExtension(name) : QStringLiteral("m4a");
    const QString id = encodePathSegment(messageId).value_or(QStringLiteral("note"));
    return appTemporaryDirectory() + QStringLiteral("/voice_") + id + QLatin1Char('.') + ext;
}

QCoro::Task<std::optional<QString>> VoiceNoteFiles::ensureLocal(QString url, QString messageId) {
    // A remembered path is tested again because the file may have left the temporary folder since.
    if (auto known = voiceFileCache().constFind(url); known != voiceFileCache().constEnd() && voiceFileUsable(*known))
        co_return *known;
    const QString target = localPathFor(url, messageId);
    if (voiceFileUsable(target)) {
        voiceFileCache().insert(url, target);
        co_return target;
    }
    auto &running = voiceDownloadsInFlight();
    // Keyed by file, not address, so two addresses that lead to one file share a download. Nothing
    // suspends between this lookup and the insert below, so two callers cannot both start one.
    if (auto it = running.constFind(target); it != running.constEnd()) {
        // Copied out because the entry is removed while this coroutine waits.
        const SharedFuture<std::optional<QString>> shared = *it;
        co_return co_await shared;
    }
    Completer<std::optional<QString>> done;
    running.insert(target, done.future());
    auto downloading = downloadVoiceNote(url, target);
    const std::optional<QString> result = co_await std::move(downloading);
    // Removed before completing, so a waiter that resumes and asks again after a failure starts
    // afresh instead of joining the finished download.
    running.remove(target);
    done.complete(result);
    co_return result;
}

void VoiceNoteFiles::forgetForTests() { voiceFileCache().clear(); }

} // namespace lirune
