#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class QNetworkAccessManager;

namespace lirune {

struct DownloadOutcome {
    bool ok = false;   // the target now holds the downloaded file
    int status = 0;    // HTTP status, 0 when no answer came
    QString error;     // transport failure (time-out, refused, TLS, file system); empty for an HTTP answer
};

// Downloads url into targetPath with a plain GET (no authorisation header;
// TLS as ApiConfig::sslConfiguration() sets it). The body streams into a
// temporary file of its own in the target's folder, which replaces the target
// in one atomic rename when the answer is 200 with a body; any other answer
// or failure leaves neither the temporary file nor a changed target. A
// receive time-out aborts a download that gets no data for that long.
// Only http and https URLs are fetched; a redirect is not followed, and a
// body longer than maxBytes (announced or received) fails the download.
inline constexpr qint64 kMaxDownloadBytes = 64 * 1024 * 1024;
struct DownloadOptions {
    // The temporary file is named target + ".XXXXXX" + this.
    QString temporarySuffix = QStringLiteral(".tmp");
    // Bytes received so far and the announced total (-1 when not announced).
    std::function<void(qint64 received, qint64 total)> onProgress;
    qint64 maxBytes = kMaxDownloadBytes;
};
QCoro::Task<DownloadOutcome> downloadToFile(QNetworkAccessManager *nam, QString url, QString targetPath,
                                            qint64 receiveTimeoutMs, DownloadOptions options = {});

} // namespace lirune
