#include "core/services/file_cache/file_download.h"

#include "core/async/reply_finished.h"
#include "core/async/scheduler.h"
#include "core/services/api/api_config.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>

namespace lirune {

QCoro::Task<DownloadOutcome> downloadToFile(QNetworkAccessManager *nam, QString url, QString targetPath,
                                            qint64 receiveTimeoutMs, DownloadOptions options) {
    DownloadOutcome out;
    const QUrl qurl(url);
    const QString scheme = qurl.scheme().toLower();
    if (!qurl.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        out.error = QStringLiteral("Unsupported URL");
        co_return out;
    }

    // A temporary file of this download's own, next to the target, so that two
    // downloads never write into one file and the rename stays on one file system.
    auto tmp = std::make_unique<QTemporaryFile>(targetPath + QStringLiteral(".XXXXXX") + options.temporarySuffix);
    if (!tmp->open()) {
        out.error = QStringLiteral("Cannot create %1: %2").arg(tmp->fileTemplate(), tmp->errorString());
        co_return out;
    }

    QNetworkRequest request(qurl);
    if (scheme == QLatin1String("https")) request.setSslConfiguration(ApiConfig::sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = nam->get(request);

    // One timer watches for silence: when it fires it aborts, or waits for
    // the rest of the time-out counted from the last data.
    struct Progress {
        bool writeFailed = false;
        bool timedOut = false;
        bool tooLarge = false;
        qint64 lastDataMs = 0;
        TimerHandle timer;
        std::function<void(qint64)> arm;
    };
    auto progress = std::make_shared<Progress>();
    std::weak_ptr<Progress> weak = progress;
    progress->lastDataMs = scheduler().nowMs();
    progress->arm = [weak, reply, receiveTimeoutMs](qint64 ms) {
        auto p = weak.lock();
        if (!p) return;
        p->timer = scheduler().singleShot(ms, [weak, reply, receiveTimeoutMs] {
            auto p = weak.lock();
            if (!p) return;
            const qint64 silent = scheduler().nowMs() - p->lastDataMs;
            if (silent < receiveTimeoutMs) {
                p->arm(receiveTimeoutMs - silent);
                return;
            }
            p->timedOut = true;
            if (reply) reply->abort();
        });
    };
    progress->arm(receiveTimeoutMs);
    QFile *file = tmp.get();
    const qint64 maxBytes = options.maxBytes;
    // Every handler below leaves the reply at its first finish, with the
    // temporary file and the caller's progress report still alive.
    QObject handlers;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &handlers, [reply, progress, maxBytes] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes && !progress->tooLarge) {
            progress->tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &handlers, [reply, file, progress, maxBytes] {
        progress->lastDataMs = scheduler().nowMs();
        if (progress->tooLarge) return;
        const QByteArray chunk = reply->readAll();
        if (file->size() + chunk.size() > maxBytes) {
            progress->tooLarge = true;
            reply->abort();
            return;
        }
        if (!progress->writeFailed && file->write(chunk) != chunk.size()) {
            progress->writeFailed = true;
            reply->abort();
        }
    });
    if (options.onProgress) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, &handlers,
                         [report = options.onProgress](qint64 received, qint64 total) {
                             report(received, total > 0 ? total : -1);
                         });
    }

    co_await untilFinished(reply.data(), &handlers);
    progress->timer.cancel();
    if (!reply) {
        out.error = QStringLiteral("Download cancelled");
        co_return out;
    }
    reply->deleteLater();
    const QByteArray rest = progress->tooLarge ? QByteArray() : reply->readAll();
    if (file->size() + rest.size() > maxBytes) progress->tooLarge = true;
    else if (!rest.isEmpty() && !progress->writeFailed && file->write(rest) != rest.size()) progress->writeFailed = true;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    // Errors Qt derives from the HTTP status are answers; the others (network,
    // proxy, protocol) mean the body did not arrive whole.
    const int code = int(reply->error());
    const bool transportError = (code > 0 && code < 200) || (code >= 300 && code < 400) || out.status == 0;
    // The announced length counts the bytes on the wire; it says nothing about
    // a body that Qt decompressed.
    const QVariant announced = reply->hasRawHeader("Content-Encoding")
                                   ? QVariant()
                                   : reply->header(QNetworkRequest::ContentLengthHeader);
    if (progress->writeFailed) {
        out.error = QStringLiteral("Cannot write %1: %2").arg(file->fileName(), file->errorString());
    } else if (progress->tooLarge) {
        out.error = QStringLiteral("Body longer than %1 bytes").arg(maxBytes);
    } else if (progress->timedOut) {
        out.error = QStringLiteral("Receive time-out");
    } else if (reply->error() != QNetworkReply::NoError && transportError) {
        out.error = reply->errorString();
    } else if (announced.isValid() && announced.toLongLong() != file->size()) {
        out.error = QStringLiteral("Body ended after %1 of %2 bytes").arg(file->size()).arg(announced.toLongLong());
    }

    if (out.error.isEmpty() && out.status == 200 && file->size() > 0 && file->flush()) {
        file->close();
        const QByteArray from = QFile::encodeName(file->fileName());
        const QByteArray to = QFile::encodeName(targetPath);
        // rename(2) replaces the target atomically: readers see the old file or the whole new one.
        if (std::rename(from.constData(), to.constData()) == 0) {
            tmp->setAutoRemove(false);
            out.ok = true;
        } else {
            out.error = QStringLiteral("Cannot rename to %1").arg(targetPath);
        }
    }
    // Anything else: the temporary file goes with tmp.
    co_return out;
}

} // namespace lirune
