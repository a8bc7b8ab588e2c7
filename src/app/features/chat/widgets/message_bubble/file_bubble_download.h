#pragma once

#include "core/async/lifetime.h"
#include "core/services/file_cache/file_download.h"
#include "features/chat/widgets/message_bubble/bubble_kind.h"

#include <QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace lirune {

// The download of one file message while its row is near the view. The file
// is the record: a new state looks for it at its place in the documents
// folder (see FileKind::targetPath). A tap downloads it there (through a
// ".part" file renamed when whole) or opens it once it is there: pictures in
// the app's picture viewer, anything else with the desktop's application,
// else a sheet that shows its folder or copies its path. The user's own
// message still being sent opens the local file it was sent from.
class FileBubbleDownload final : public BubbleState {
public:
    enum class Phase { notDownloaded, downloading, downloaded };
    static constexpr qint64 kPulseMs = 1500;
    static constexpr qint64 kReceiveTimeoutMs = 60000;

    ~FileBubbleDownload() override;

    // Looks for the file once (the first call per state).
    void check(const MessageItem &message);
    // A tap on the bubble.
    void tap(const MessageItem &message, QWidget *context, std::function<void()> repaint);

    Phase phase() const { return _phase; }
    double progress() const { return _progress; }
    const QString &localPath() const { return _localPath; }
    // The scale of the icon tile: 1.0 … 1.1 and back while downloading.
    double pulseScale() const;

    // Where the documents folder is (tests); empty: the application's.
    static void setDocumentsDirectoryForTests(const QString &dir);
    static QString documentsDirectory();
    // The absolute address of the file: a server path on the API host.
    static QString downloadUrl(const QString &mediaUrl);

    // Downloads `url` into `target`, making its folder first. One download
    // runs per target file: a second call for the same target waits for the
    // first one's outcome.
    static QCoro::Task<DownloadOutcome> fetchOnce(QString url, QString target, DownloadOptions options = {});
    // What a failed download says: its error, else the HTTP status, else
    // that the file came empty.
    static QString failureText(const DownloadOutcome &out);

private:
    QCoro::Task<void> download(MessageItem message, QWidget *context, std::function<void()> repaint);
    void open(const MessageItem &message, QWidget *context, std::function<void()> repaint);

    bool _checked = false;
    Phase _phase = Phase::notDownloaded;
    double _progress = 0;
    QString _localPath;
    qint64 _pulseStartMs = 0;
    Lifetime _lifetime;
};

} // namespace lirune
