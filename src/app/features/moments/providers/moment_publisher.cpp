#include "features/moments/providers/moment_publisher.h"

#include "core/di/app_container.h"
#include "core/i18n/app_localizations.h"
#include "core/i18n/language_notifier.h"
#include "core/log/log.h"
#include "core/services/upload_service.h"
#include "features/moments/providers/moment_notifier.h"

#include <QRegularExpression>
#include <stdexcept>

namespace lirune {

MomentMediaUploads MomentMediaUploads::of(std::shared_ptr<UploadService> service) {
    MomentMediaUploads u;
    u.image = [service](QString path) { return service->uploadImage(std::move(path)); };
    u.imageData = [service](QByteArray bytes) { return service->uploadImageData(std::move(bytes)); };
    u.video = [service](QString path) { return service->uploadVideo(std::move(path)); };
    return u;
}

QStringList MomentPublisher::topicsInText(const QString &text) {
    // Any Unicode blank ends a topic: Chinese input methods type U+3000.
    static const QRegularExpression pattern(QStringLiteral("#(\\S+)"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) out.append(it.next().captured(1));
    return out;
}

QCoro::Task<MomentPublisher::Outcome> MomentPublisher::publish(MomentDraft draft, MomentMediaUploads uploads,
                                                              std::shared_ptr<MomentNotifier> notifier,
                                                              QPointer<QObject> page,
                                                              std::function<void(std::optional<QString>)> onStatus) {
    auto status = [&page, &onStatus](std::optional<QString> text) {
        if (page && onStatus) onStatus(std::move(text));
    };
    // The progress texts in the language current as each is reported.
    const auto statusText = [](const char16_t *key) {
        AppContainer *c = AppContainer::current();
        return i18n::AppLocalizations(c ? c->read(i18n::languageProvider)->state() : i18n::AppLanguage()).get(key);
    };
    const auto imagesProgress = [&statusText](qsizetype done, qsizetype total) {
        return statusText(u"uploading_images_prefix") + QString::number(done) + QLatin1Char('/') +
               QString::number(total) + statusText(u"uploading_images_suffix");
    };
    LOG_LINE("Publish", QStringLiteral("Starting publish: images=%1, video=%2")
                            .arg(draft.images.size())
                            .arg(draft.video ? QStringLiteral("true") : QStringLiteral("false")));
    QStringList urls;
    std::optional<QString> thumbnailUrl;
    MomentContentType type = MomentContentType::text;
    try {
        if (!draft.images.isEmpty()) {
            const qsizetype n = draft.images.size();
            status(imagesProgress(0, n));
            LOG_LINE("Publish", QStringLiteral("Uploading %1 images...").arg(n));
            for (qsizetype i = 0; i < n; ++i) {
                if (!page) co_return Outcome::abandoned;
                status(imagesProgress(i + 1, n));
                const std::optional<QString> url = co_await uploads.image(draft.images.at(i));
                LOG_LINE("Publish", QStringLiteral("Image %1 upload result: %2").arg(i + 1).arg(url.value_or(QStringLiteral("null"))));
                if (url) urls.append(*url);
                else LOG_LINE("Publish", QStringLiteral("Warning: Image %1 upload returned null").arg(i + 1));
            }
            LOG_LINE("Publish", QStringLiteral("All images uploaded: %1 successful").arg(urls.size()));
            type = MomentContentType::image;
        }
        if (draft.video) {
            if (!page) co_return Outcome::abandoned;
            if (draft.videoThumbnail) {
                status(statusText(u"uploading_thumbnail"));
                thumbnailUrl = co_await uploads.imageData(*draft.videoThumbnail);
                if (!page) co_return Outcome::abandoned;
            }
            status(statusText(u"uploading_video"));
            if (const std::optional<QString> url = co_await uploads.video(*draft.video)) urls.append(*url);
            type = MomentContentType::video;
        }
    } catch (const std::exception &e) {
        LOG_LINE("Publish", QStringLiteral("Upload error: ") + QString::fromUtf8(e.what()));
        status(std::nullopt);
        co_return page ? Outcome::uploadFailed : Outcome::abandoned;
    }
    status(std::nullopt);
    if (!page) co_return Outcome::abandoned;
    // Chosen media of which no upload gave a URL (or the video without its
    // URL) would post an empty moment: keep the composer for another try.
    const bool videoMissing = draft.video && type == MomentContentType::video && urls.isEmpty();
    const bool allImagesFailed = !draft.images.isEmpty() && urls.isEmpty();
    if (videoMissing || allImagesFailed) {
        LOG_LINE("Publish", QStringLiteral("Upload error: no media uploaded"));
        co_return Outcome::uploadFailed;
    }
    QStringList topics = draft.selectedTopics;
    topics.append(topicsInText(draft.text));
    static const char *const typeNames[] = {"", "text", "image", "video"};
    LOG_LINE("Publish", QStringLiteral("Calling publishMoment: contentType=%1, urls=[%2], thumb=%3")
                            .arg(QString::fromLatin1(typeNames[int(type)]), urls.join(QStringLiteral(", ")),
                                 thumbnailUrl.value_or(QStringLiteral("null"))));
    const bool ok = co_await notifier->publishMoment(draft.text, type, urls, topics, thumbnailUrl, draft.visibility);
    co_return ok ? Outcome::published : Outcome::publishFailed;
}

} // namespace lirune
