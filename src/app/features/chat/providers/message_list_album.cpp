// Album sends of MessageListNotifier: several pictures and videos uploaded
// one after another in input order and sent as one message.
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
#include <QMap>
#include <QPointer>

namespace lirune {

namespace {

// Album file names carry microseconds, so that media of one album never share a name.
QString microsStamp() { return QString::number(scheduler().now().micros()); }

// One video of an album: the video, then its thumbnail. Nothing when the file
// is missing or the upload is refused.
QCoro::Task<std::optional<MediaInfo>> uploadAlbumVideo(std::shared_ptr<ApiClient> client, AlbumMediaRecord record,
                                                       std::optional<QString> thumbPath) {
    const QFileInfo info(record.path);
    // A missing file is no error: the caller leaves this video out and goes on with the others.
    if (!info.isFile()) co_return std::nullopt;
    const qint64 length = info.size();
    const QString ext = mediaExtension(record.path);
    const QString name = QStringLiteral("video_") + microsStamp() + QLatin1Char('.') + ext;
    const ApiResponse<Json> upload = co_await uploadMediaFile(client, QStringLiteral("/upload/video"), record.path, name);
    if (!isUploaded(upload)) co_return std::nullopt;
    const QString url = uploadedUrl(upload);
    // Remembers which local file the URL came from, as the sent album's content names only the
    // URL.
    kAlbumLocalOverrides.insert(url, record.path);

    MediaInfo media;
    media.url = url;
    // The thumbnail is optional: if its file is gone or its upload refused, the video still
    // counts. An exception from the upload is different, as it leaves this coroutine and fails the
    // whole album.
    if (thumbPath && QFileInfo(*thumbPath).isFile()) {
        const QString thumbName = QStringLiteral("thumb_") + microsStamp() + QStringLiteral(".jpg");
        const ApiResponse<Json> thumb =
            co_await uploadMediaFile(client, QStringLiteral("/upload/image"), *thumbPath, thumbName);
        if (isUploaded(thumb)) {
            media.thumbnail = uploadedUrl(thumb);
            kAlbumLocalOverrides.insert(*media.thumbnail, *thumbPath);
        }
    }
    media.width = record.width;
    media.height = record.height;
    media.duration = record.duration;
    media.size = length;
    // encodeAlbumContent tells videos by this "video" prefix, so a file ending in mp4 gives
    // "video/mp4" and is listed as a video.
    media.mimeType = QStringLiteral("video/") + ext;
    co_return media;
}

// One picture of an album, compressed first.
QCoro::Task<std::optional<MediaInfo>> uploadAlbumPicture(std::shared_ptr<ApiClient> client, AlbumMediaRecord record) {
    // The result may be the original path itself, which is why each removal below first checks
    // that the two paths differ: the user's own picture must not be deleted.
    const QString uploadPath = co_await ImageCompressUtil::compressImage(record.path);
    const TempFileLease compressed(uploadPath);
    const QFileInfo info(uploadPath);
    if (!info.isFile()) co_return std::nullopt;
    // Size and extension are those of the file really uploaded, and are read now because a
    // compressed copy is gone by the time `media` is filled in.
    const qint64 length = info.size();
    const QString ext = mediaExtension(uploadPath);
    const QString name = QStringLiteral("image_") + microsStamp() + QLatin1Char('.') + ext;
    // Optional so that the response can be declared outside the try block and still be read after
    // it.
    std::optional<ApiResponse<Json>> upload;
    try {
        upload = co_await uploadMediaFile(client, QStringLiteral("/upload/image"), uploadPath, name);
    } catch (...) {
        // A compressed copy is removed on failure too; the exception then goes on to the caller,
        // which marks the album failed.
        if (uploadPath != record.path) QFile::remove(uploadPath);
        throw;
    }
    if (uploadPath != record.path) QFile::remove(uploadPath); // the compressed copy is done with
    if (!isUploaded(*upload)) co_return std::nullopt;
    const QString url = uploadedUrl(*upload);
    // Points at the original picture, since the compressed copy has just been removed.
    kAlbumLocalOverrides.insert(url, record.path);

    MediaInfo media;
    media.url = url;
    // Width and height are the record's own, while size and MIME type describe the uploaded file.
    media.width = record.width;
    media.height = record.height;
    media.size = length;
    media.mimeType = messageMimeType(ext);
    co_return media;
}

} // namespace

// Works in a fixed order: make the thumbnails, show the item with local paths, upload each file,
// send the message. The item can thus appear complete before the first upload begins.
QCoro::Task<void> MessageListNotifier::sendMediaAlbumMessage(QList<AlbumMediaRecord> media,
                                                             std::optional<QString> caption) {
    if (media.isEmpty()) co_return;
    // The pictures and videos of the temporary folder stay until the album is sent.
    std::vector<TempFileLease> inUse;
    // The leases live in the coroutine's frame, so every way out of it releases them.
    for (const AlbumMediaRecord &r : media) inUse.emplace_back(r.path);
    std::optional<QString> text;
    // A caption of nothing but spaces counts as none; " hi " is sent as "hi".
    if (caption && !caption->trimmed().isEmpty()) text = caption->trimmed();

    // A single entry goes out as an ordinary video or picture message. The call is awaited, so the
    // lease above lasts until it is done.
    if (media.size() == 1) {
        const AlbumMediaRecord one = media.first();
        if (one.isVideo) co_await sendVideoMessage(one.path, one.width, one.height, one.duration, text);
        else co_await sendImageMessage(one.path, one.width, one.height, text);
        co_return;
    }

    // Copied because the notifier may be destroyed while this coroutine waits. The uploads and the
    // send below use these copies and the settler, not the notifier's members.
    const auto client = _apiClient;
    const auto chatService = _chatService;
    const QString chatId = _chatId;
    QPointer<MessageListNotifier> self(this);
    const QString localId = uuidV4();
    const QString tempDir = appTemporaryDirectory();

    // Keyed by position in `media`, as pictures and videos without a thumbnail have no entry.
    QMap<qsizetype, QString> thumbs;
    for (qsizetype i = 0; i < media.size(); ++i) {
        if (!media[i].isVideo) continue;
        try {
            if (auto thumb = co_await VideoThumbnail::thumbnailFile(media[i].path, tempDir, kAlbumThumbWidth,
                                                                   kAlbumThumbQuality)) {
                thumbs.insert(i, *thumb);
                inUse.emplace_back(*thumb);
            }
        } catch (const std::exception &) {
            // the album goes on without this thumbnail
        }
    }
    // The notifier is needed again for building and showing the item. There is no wait between
    // here and _showSending, so one check is enough.
    if (!self) co_return;

    AlbumContent local;
    local.caption = text;
    for (qsizetype i = 0; i < media.size(); ++i) {
        const AlbumMediaRecord &r = media[i];
        AlbumMediaItem entry;
        // Until the album is sent, its content lists local paths in place of URLs.
        entry.url = r.path;
        if (r.isVideo && thumbs.contains(i)) entry.thumb = thumbs.value(i);
        entry.w = r.width;
        entry.h = r.height;
        entry.video = r.isVideo;
        entry.dur = albumSeconds(r.duration);
        local.items.append(entry);
    }
    MessageItem item = _optimisticItem(MessageItemType::album);
    item.id = localId;
    item.content = local.encode();
    const SendSettler settle = _showSending(item); // an album is stored only once it is sent

    try {
        QList<MediaInfo> uploadedMedia;
        for (qsizetype i = 0; i < media.size(); ++i) {
            const AlbumMediaRecord record = media[i];
            std::optional<MediaInfo> info;
            if (record.isVideo) {
                std::optional<QString> thumb;
                if (thumbs.contains(i)) thumb = thumbs.value(i);
                info = co_await uploadAlbumVideo(client, record, thumb);
            } else {
                info = co_await uploadAlbumPicture(client, record);
            }
            // An entry that gave nothing is skipped: three files with one refused are sent as an
            // album of two.
            if (info) uploadedMedia.append(*info);
        }
        // Refusals fail the album only when no entry at all was uploaded.
        if (uploadedMedia.isEmpty()) {
            settle.markFailed();
            co_return;
        }

        MessageContent content;
        content.text = text;
        // Copied, not moved, because the same list is encoded below as the item's new content.
        content.medias = uploadedMedia;
        // Once sent (and so stored), the album lists the server's URLs.
        const MessageItemChanges changes{.content = encodeAlbumContent(text, &uploadedMedia)};
        co_await settle.send(chatService, chatId, std::move(content), MessageTypeCode::album, changes);
    } catch (const std::exception &e) {
        // One upload that throws ends the loop, so the remaining files are not tried and nothing
        // is sent, unlike a refusal, which costs a single entry.
        LOG_LINE("Album", QStringLiteral("Send media album error: ") + QString::fromUtf8(e.what()));
        settle.markFailed();
    }
}

} // namespace lirune
