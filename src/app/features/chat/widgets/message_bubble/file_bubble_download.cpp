/*
 * Tracks whether a message's file is on disk, fetches it when tapped and opens it once it is
 * there. The phase moves from not downloaded to downloading to downloaded, and back to not
 * downloaded after a failure or when the file has vanished. Downloads are shared through a table
 * keyed by target path, so they belong to no single bubble. The coroutines can outlive the bubble
 * and its widget, which is why they check a lifetime guard after waiting.
 */
#include "features/chat/widgets/message_bubble/file_bubble_download.h"

#include "app_main.h"
#include "core/async/scheduler.h"
#include "core/async/shared_future.h"
#include "core/log/log.h"
#include "core/platform/file_opener.h"
#include "core/platform/platform_registry.h"
#include "core/services/api/api_config.h"
#include "core/services/app_network_manager.h"
#include "core/services/file_cache/file_download.h"
#include "core/ui/message_bar.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/utils/message_download_limit.h"
#include "features/chat/widgets/message_bubble/file_kind.h"
#include "features/chat/widgets/message_bubble/file_options_sheet.h"
#include "shared/widgets/image_preview_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <cmath>

namespace lirune {

namespace {

QString &fileBubbleDocumentsOverride() {
    static QString dir;
    return dir;
}

// One manager shared by all file downloads. The QPointer turns null when the manager is destroyed,
// and the next call then makes a new one.
QNetworkAccessManager *fileBubbleNetwork() {
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) nam = newAppNetworkManager();
    return nam.data();
}

// One download per target file; a second bubble of the same message waits for it.
QHash<QString, SharedFuture<DownloadOutcome>> &fileDownloadsInFlight() {
    static QHash<QString, SharedFuture<DownloadOutcome>> running;
    return running;
}

// The sender's original file counts only while it still exists; a path beginning with /uploads is
// not taken as a local one.
bool ownLocalCopy(const MessageItem &m) {
    return m.isMine && m.localPath && !m.localPath->isEmpty() && !m.localPath->startsWith(QLatin1String("/uploads")) &&
           QFileInfo(*m.localPath).isFile();
}

} // namespace

FileBubbleDownload::~FileBubbleDownload() = default;

// Takes its arguments by value because the coroutine goes on after the caller's temporaries are
// gone. Touches no member, so a download survives the bubble that started it.
QCoro::Task<DownloadOutcome> FileBubbleDownload::fetchOnce(QString url, QString target, DownloadOptions options) {
    auto &running = fileDownloadsInFlight();
    if (auto it = running.constFind(target); it != running.constEnd()) {
        // Copied out of the table before waiting, since the entry is removed meanwhile and the
        // iterator would dangle. The first caller's options govern the shared download.
        const SharedFuture<DownloadOutcome> shared = *it;
        co_return co_await shared;
    }
    Completer<DownloadOutcome> done;
    // Entered before the first wait, so a second call for the same target cannot start another
    // download.
    running.insert(target, done.future());
    DownloadOutcome out;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        out.error = QStringLiteral("Cannot create the folder of %1").arg(QFileInfo(target).fileName());
    } else {
        auto fetching = downloadToFile(fileBubbleNetwork(), url, target, kReceiveTimeoutMs, std::move(options));
        out = co_await std::move(fetching);
    }
    // Removed before completing, so that a waiter resumed by complete that tries again starts a
    // new download and does not find the finished one.
    running.remove(target);
    done.complete(out);
    co_return out;
}

// The most specific reason wins; a failure with status 200 and no error text is reported as an
// empty file.
QString FileBubbleDownload::failureText(const DownloadOutcome &out) {
    if (!out.error.isEmpty()) return out.error;
    if (out.status != 200) return QStringLiteral("HTTP %1").arg(out.status);
    return QStringLiteral("Empty file");
}

void FileBubbleDownload::setDocumentsDirectoryForTests(const QString &dir) { fileBubbleDocumentsOverride() = dir; }

QString FileBubbleDownload::documentsDirectory() {
    const QString &dir = fileBubbleDocumentsOverride();
    return dir.isEmpty() ? prepareDocumentsDirectory() : dir;
}

QString FileBubbleDownload::downloadUrl(const QString &url) {
    if (url.startsWith(QLatin1String("http"))) return url;
    if (url.startsWith(QLatin1Char('/'))) return ApiConfig::mediaOrigin() + url;
    return ApiConfig::mediaOrigin() + QLatin1Char('/') + url;
}

double FileBubbleDownload::pulseScale() const {
    if (_phase != Phase::downloading) return 1.0;
    // Time runs through a cycle of two pulse lengths, which f folds into 0 to 1 and back. The
    // cosine smooths the turns: at half a pulse f is 0.5 and the scale 1.05, at a full pulse 1.1,
    // after two 1.0 again.
    const qint64 t = (scheduler().nowMs() - _pulseStartMs) % (2 * kPulseMs);
    const double f = t < kPulseMs ? double(t) / kPulseMs : 2.0 - double(t) / kPulseMs;
    return 1.0 + 0.1 * (1 - std::cos(M_PI * f)) / 2;
}

// Runs once per object, so repeated layouts do not touch the disk and cannot overwrite a phase set
// by a download.
void FileBubbleDownload::check(const MessageItem &m) {
    if (_checked) return;
    _checked = true;
    if (ownLocalCopy(m)) {
        _phase = Phase::downloaded;
        _localPath = *m.localPath;
        return;
    }
    if (!FileKind::storedName(m.fileName)) return;
    // The time argument is 0 here but the current time in download, so only names that storedName
    // accepts are looked up.
    const QString path = FileKind::targetPath(documentsDirectory(), m, 0);
    if (QFileInfo(path).isFile()) {
        _phase = Phase::downloaded;
        _localPath = path;
    }
}

// A tap while the download is running matches neither case and does nothing.
void FileBubbleDownload::tap(const MessageItem &m, QWidget *context, std::function<void()> repaint) {
    check(m);
    if (_phase == Phase::downloaded) open(m, context, std::move(repaint));
    else if (_phase == Phase::notDownloaded) download(m, context, std::move(repaint));
}

void FileBubbleDownload::open(const MessageItem &m, QWidget *context, std::function<void()> repaint) {
    if (_localPath.isEmpty()) return;
    if (!QFileInfo(_localPath).isFile()) {
        // Deleted since: fetch it again.
        _phase = Phase::notDownloaded;
        _localPath.clear();
        download(m, context, std::move(repaint));
        return;
    }
    const QString ext = FileKind::extensionOf(m.fileName);
    if (FileKind::opensInImageViewer(ext)) {
        ImagePreviewPage::openFile(context, _localPath, m.fileName.value_or(QString()));
        return;
    }
    auto *opener = platform::registry().get<platform::FileOpener>();
    // With no opener registered, or one that fails, the user gets the options sheet instead.
    if (opener && opener->openFile(_localPath)) return;
    if (context) FileOptionsSheet::show(context, _localPath);
}

// The message is copied, as the caller's reference may not last across the waits.
QCoro::Task<void> FileBubbleDownload::download(MessageItem m, QWidget *contextWidget, std::function<void()> repaint) {
    if (_phase == Phase::downloading || !m.mediaUrl || m.mediaUrl->isEmpty()) co_return;
    auto alive = _lifetime.guard();
    QPointer<QWidget> context(contextWidget);
    const QString target = FileKind::targetPath(documentsDirectory(), m, scheduler().nowMs());
    // Set before the first wait, so a second tap is turned away by the test at the top.
    _phase = Phase::downloading;
    _progress = 0;
    _pulseStartMs = scheduler().nowMs();
    if (repaint) repaint();

    DownloadOptions options;
    options.temporarySuffix = QStringLiteral(".part");
    options.onProgress = [this, alive, repaint](qint64 received, qint64 total) {
        // An unknown total leaves the progress as it is; 500 of 2000 bytes gives 0.25. The guard
        // comes first because the callback may fire after the object is gone.
        if (!alive || total <= 0) return;
        _progress = std::clamp(double(received) / double(total), 0.0, 1.0);
        if (repaint) repaint();
    };
    auto limiting = message_download_limit::current();
    options.maxBytes = co_await std::move(limiting);
    if (!alive) co_return;
    auto running = fetchOnce(downloadUrl(*m.mediaUrl), target, std::move(options));
    const DownloadOutcome out = co_await std::move(running);
    // Logged before the guard is tested, as it needs no member; a failure is thus recorded even
    // when the bubble no longer exists.
    if (!out.ok) LOG_LINE("FileBubble", QStringLiteral("download failed: ") + failureText(out));
    if (!alive) co_return;
    if (out.ok) {
        _phase = Phase::downloaded;
        _localPath = target;
    } else {
        _phase = Phase::notDownloaded;
        _progress = 0;
        // Null once the widget has been destroyed, and then the message bar is left out.
        if (context) {
            ui::MessageBarOptions bar;
            bar.background = QColor::fromRgba(0xFFE53935);
            ui::MessageBar::show(context, chat_texts::text(u"chat_download_failed").arg(failureText(out)), bar);
        }
    }
    if (repaint) repaint();
}

} // namespace lirune
