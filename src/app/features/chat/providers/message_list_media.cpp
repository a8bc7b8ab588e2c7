// Media sends of MessageListNotifier: pictures, videos, albums, voice notes
// and files, each uploaded through ApiClient::upload and then sent.
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/utils/hash.h"
#include "core/services/api/api_client.h"
#include "core/services/api/chat_service.h"
#include "core/services/api/models/message.h"
#include "core/services/api/models/message_type.h"
#include "core/services/video_thumbnail.h"
#include "core/utils/app_temp_dir.h"
#include "core/utils/image_compress_util.h"
#include "core/utils/temp_file_lease.h"
#include "features/chat/providers/message_list_notifier.h"
#include "features/chat/providers/message_media_types.h"
#include "features/chat/providers/message_media_upload.h"
#include "features/chat/providers/message_send_settler.h"
#include "features/chat/widgets/album_bubble/album_content.h"
#include "features/chat/widgets/album_bubble/album_local_overrides.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <stdexcept>

namespace lirune {

namespace {

// A caption that is blank after trimming counts as none: "  hi " becomes "hi", while "   " gives
// nullopt. The senders then show an empty string in the bubble and leave the text of the outgoing
// content unset.
std::optional<QString> trimmedCaption(const std::optional<QString> &caption) {
    if (!caption) return std::nullopt;
    const QString t = caption->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

QString stamp(qint64 value) { return QString::number(value); }

} // namespace

// The bubble goes up with the local path before any slow step, then the picture is compressed,
// uploaded and sent. From _showSending on, the outcome is reported through the settler: markFailed
// for whatever goes wrong before the send, settle.send for the message itself.
QCoro::Task<void> MessageListNotifier::sendImageMessage(QString path, std::optional<qint64> width,
                                                        std::optional<qint64> height, std::optional<QString> caption) {
    // These members are copied before the first suspension, because the notifier can be destroyed
    // while the coroutine waits and the later steps still need them.
    const auto client = _apiClient;
    const auto chatService = _chatService;
    const QString chatId = _chatId;
    const std::optional<QString> text = trimmedCaption(caption);
    const TempFileLease source(path); // a picture of the temporary folder stays until sent

    MessageItem item = _optimisticItem(MessageItemType::image);
    item.content = text.value_or(QString());
    item.mediaUrl = path;
    item.localPath = path;
    item.width = width;
    item.height = height;
    const SendSettler settle = _showSending(item);

    // Declared outside the try so that the catch can see it. While it equals `path` there is no
    // separate compressed copy, and only a differing path may be deleted, since `path` is the file
    // the user picked.
    QString uploadPath = path;
    try {
        uploadPath = co_await ImageCompressUtil::compressImage(path);
        const TempFileLease compressed(uploadPath);
        const QFileInfo info(uploadPath);
        if (!info.isFile()) {
            settle.markFailed();
            co_return;
        }
        // Size and extension describe the file that is uploaded, not the one picked: if a 4 MB
        // picture was compressed to 300 KB, 300 KB is what the message reports. Both are read here
        // because the copy is removed right after the upload.
        const qint64 length = info.size();
        const QString ext = mediaExtension(uploadPath);
        const QString fileName = QStringLiteral("image_") + stamp(scheduler().nowMs()) + QLatin1Char('.') + ext;
        const ApiResponse<Json> upload =
            co_await uploadMediaFile(client, QStringLiteral("/upload/image"), uploadPath, fileName);
        // This comes before the check of the answer, so a refused upload drops the copy just as an
        // accepted one does. An exception skips this line, and the catch does the same removal.
        if (uploadPath != path) QFile::remove(uploadPath); // the compressed copy is done with
        if (!isUploaded(upload)) {
            LOG_LINE("Image", QStringLiteral("Upload failed: ") + upload.message);
            settle.markFailed();
            co_return;
        }
        const QString url = uploadedUrl(upload);

        MessageContent content;
        content.text = text;
        MediaInfo media;
        media.url = url;
        media.width = width;
        media.height = height;
        media.size = length;
        media.mimeType = messageMimeType(ext);
        content.media = media;
        const MessageItemChanges changes{.mediaUrl = url, .mediaSize = length}; // the picked file stays the local path
        co_await settle.send(chatService, chatId, std::move(content), MessageTypeCode::image, changes);
    } catch (const std::exception &e) {
        // If the compression itself threw, uploadPath still equals `path` and nothing is deleted.
        // If the copy went already after the upload, this second remove merely returns false.
        if (uploadPath != path) QFile::remove(uploadPath);
        LOG_LINE("Image", QStringLiteral("Send error: ") + QString::fromUtf8(e.what()));
        settle.markFailed();
    }
}

// The thumbnail is made before the bubble is shown, so here the notifier must survive one wait
// before the item exists. Two uploads follow, first the video and then the thumbnail. The
// thumbnail is optional at both steps, whereas a failure of the video marks the item failed.
QCoro::Task<void> MessageListNotifier::sendVideoMessage(QString path, std::optional<qint64> width,
                                                        std::optional<qint64> height, std::optional<qint64> durationMs,
                                                        std::optional<QString> caption) {
    const auto client = _apiClient;
    const auto chatService = _chatService;
    const QString chatId = _chatId;
    const std::optional<QString> text = trimmedCaption(caption);
    QPointer<MessageListNotifier> self(this);
    const TempFileLease source(path);
    // Starts out empty and is filled once the thumbnail exists. Declared at this level, the lease
    // lasts until the whole send is over, which includes the thumbnail's own upload.
    TempFileLease thumbnail;

    const QString localId = uuidV4();
    std::optional<QString> thumbPath;
    // A failure here is only logged: thumbPath stays empty, and the video goes out without a
    // preview.
    try {
        thumbPath = co_await VideoThumbnail::thumbnailFile(path, appTemporaryDirectory(), kVideoThumbWidth,
                                                           kVideoThumbQuality);
    } catch (const std::exception &e) {
        LOG_LINE("Message", QStringLiteral("Failed to generate video thumbnail: ") + QString::fromUtf8(e.what()));
    }
    if (thumbPath) thumbnail = TempFileLease(*thumbPath);
    // _optimisticItem and _showSending need a living notifier. If it went while the thumbnail was
    // being made, the send ends here, before anything was shown or uploaded.
    if (!self) co_return;

    MessageItem item = _optimisticItem(MessageItemType::video);
    item.id = localId;
    item.content = text.value_or(QString());
    item.mediaUrl = path;
    item.localPath = path;
    item.thumbnail = thumbPath;
    item.width = width;
    item.height = height;
    item.duration = durationMs;
    const SendSettler settle = _showSending(item);

    try {
        const QFileInfo info(path);
        if (!info.isFile()) {
            settle.markFailed();
            co_return;
        }
        const qint64 length = info.size();
        const QString ext = mediaExtension(path);
        const QString videoName = QStringLiteral("video_") + stamp(scheduler().nowMs()) + QLatin1Char('.') + ext;
        const ApiResponse<Json> upload = co_await uploadMediaFile(client, QStringLiteral("/upload/video"), path, videoName);
        if (!isUploaded(upload)) {
            settle.markFailed();
            co_return;
        }
        const QString url = uploadedUrl(upload);

        std::optional<QString> thumbUrl;
        if (thumbPath) {
            // This inner try keeps a failed thumbnail upload away from the outer catch, which
            // would mark the item failed although the video itself is already uploaded.
            try {
                if (QFileInfo(*thumbPath).isFile()) {
                    const QString thumbName = QStringLiteral("thumb_") + stamp(scheduler().nowMs()) + QStringLiteral(".jpg");
                    const ApiResponse<Json> thumb =
                        co_await uploadMediaFile(client, QStringLiteral("/upload/image"), *thumbPath, thumbName);
                    if (isUploaded(thumb)) thumbUrl = uploadedUrl(thumb);
                }
            } catch (const std::exception &e) {
                LOG_LINE("Message", QStringLiteral("Failed to upload video thumbnail: ") + QString::fromUtf8(e.what()));
            }
        }

        MessageContent content;
        content.text = text;
        MediaInfo media;
        media.url = url;
        media.thumbnail = thumbUrl;
        media.width = width;
        media.height = height;
        media.duration = durationMs;
        media.size = length;
        media.mimeType = QStringLiteral("video/") + ext;
        content.media = media;
        MessageItemChanges changes{.mediaUrl = url, .mediaSize = length};
        if (thumbUrl) changes.thumbnail = thumbUrl; // else the local thumbnail stays
        co_await settle.send(chatService, chatId, std::move(content), MessageTypeCode::video, changes);
    } catch (const std::exception &) {
        settle.markFailed();
    }
}

// The bubble plays from the local path until the settled send swaps in the uploaded URL. The
// duration travels twice: as a form field of the upload and inside the message content.
QCoro::Task<void> MessageListNotifier::sendVoiceMessage(QString path, qint64 durationMs) {
    const TempFileLease recording(path);
    const auto client = _apiClient;
    const auto chatService = _chatService;
    const QString chatId = _chatId;

    MessageItem item = _optimisticItem(MessageItemType::voice);
    item.mediaUrl = path;
    item.duration = durationMs;
    const SendSettler settle = _showSending(item);

    try {
        if (!QFileInfo(path).isFile()) {
            settle.markFailed();
            co_return;
        }
        const QString name = QStringLiteral("voice_") + stamp(scheduler().nowMs()) + QStringLiteral(".m4a");
        QList<MultipartForm::Field> fields;
        // Form fields are text, so 3500 ms is sent as "3500".
        fields.append({QStringLiteral("duration"), QString::number(durationMs)});
        const ApiResponse<Json> upload =
            co_await uploadMediaFile(client, QStringLiteral("/upload/voice"), path, name, std::move(fields));
        if (!isUploaded(upload)) {
            LOG_LINE("Voice", QStringLiteral("Upload failed: ") + upload.message);
            settle.markFailed();
            co_return;
        }
        const QString url = uploadedUrl(upload);
        // The size is taken from the server's answer, not from the local file, with 0 as the
        // fallback. Reading upload.data is only valid after the isUploaded check above.
        const qint64 size = JsonReader(*upload.data).integer("size", 0);
        // A recording left in our temporary folder is done with once uploaded.
        if (isInAppTemporaryDirectory(path)) QFile::remove(path);

        MessageContent content;
        content.voice = VoiceInfo{url, durationMs, size};
        const MessageItemChanges changes{.mediaUrl = url, .mediaSize = size};
        co_await settle.send(chatService, chatId, std::move(content), MessageTypeCode::voice, changes);
    } catch (const std::exception &e) {
        LOG_LINE("Voice", QStringLiteral("Send error: ") + QString::fromUtf8(e.what()));
        settle.markFailed();
    }
}

// The only sender here that takes no lease on its source and never deletes it.
QCoro::Task<void> MessageListNotifier::sendFileMessage(QString path, QString fileName) {
    const auto client = _apiClient;
    const auto chatService = _chatService;
    const QString chatId = _chatId;

    const QFileInfo before(path);
    // Read before the bubble is shown, because the bubble and the outgoing FileInfo both carry
    // this size. A path that is not a file gives 0. The item is still shown and then marked failed
    // below, so the user sees what became of the send.
    const qint64 length = before.isFile() ? before.size() : 0;
    MessageItem item = _optimisticItem(MessageItemType::file);
    item.mediaUrl = path;
    item.mediaSize = length;
    item.fileName = fileName;
    const SendSettler settle = _showSending(item);

    try {
        // A new QFileInfo looks at the disk again, while `before` may answer from what it cached.
        if (!QFileInfo(path).isFile()) {
            settle.markFailed();
            co_return;
        }
        // The type follows the name shown to the user, not the path: for a path /tmp/x1 with the
        // name report.pdf, the ending of report.pdf decides.
        const QString ext = mediaExtension(fileName);
        const ApiResponse<Json> upload = co_await uploadMediaFile(client, QStringLiteral("/upload/file"), path, fileName);
        if (!isUploaded(upload)) {
            LOG_LINE("File", QStringLiteral("Upload failed: ") + upload.message);
            settle.markFailed();
            co_return;
        }
        const QString url = uploadedUrl(upload);

        MessageContent content;
        content.file = FileInfo{url, fileName, length, messageMimeType(ext)};
        // Only the URL changes, since the item has carried its size from the start.
        const MessageItemChanges changes{.mediaUrl = url};
        co_await settle.send(chatService, chatId, std::move(content), MessageTypeCode::file, changes);
    } catch (const std::exception &e) {
        LOG_LINE("File", QStringLiteral("Send error: ") + QString::fromUtf8(e.what()));
        settle.markFailed();
    }
}

} // namespace lirune
