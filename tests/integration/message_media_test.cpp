// Media sends against the test backend: upload names and types, picture
// compression, video thumbnails, albums (one record, partial and failed
// uploads), voice notes and files, and the items before and after.
#include "core/services/api/models/message.h"
#include "core/services/video_thumbnail.h"
#include "core/utils/app_temp_dir.h"
#include "core/utils/image_compress_util.h"
#include "features/chat/widgets/album_bubble/album_content.h"
#include "features/chat/widgets/album_bubble/album_local_overrides.h"
#include "message_list_fixture.h"
#include "test_main.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

using namespace lirune;
using namespace lirune::test;

namespace {

// A picture file of the given size (BMP is written at once and is large).
QString writePicture(const QString &path, int w, int h, const char *format) {
    // Fills the picture with a gradient. Each colour channel wraps at 256, so any width and height
    // give valid pixels.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    image.save(path, format);
    return path;
}

// A "video" the ffmpeg libraries decode: one JPEG frame (read as an MJPEG stream).
QString writeVideo(const QString &path, int w = 640, int h = 480) {
    // Naming the format in save() matters here: callers pass names such as clip.MOV or v.mp4, and
    // without it QImage would have to choose a format from the suffix.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    image.save(path, "JPEG");
    return path;
}

// The file is flushed and closed when f goes out of scope, so the bytes are on disk before the
// caller uses the returned path.
QString writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A body that does not parse becomes a null Json, so callers get a plain value to compare instead
// of an optional.
Json body(const testserver::LoggedRequest &r) { return parseJson(r.body).value_or(Json()); }

} // namespace

// Each test runs against its own rig, temporary folder and list, built in init(). A test sends
// through the list, then checks three places: the requests the server logged, the item in the list
// and, for some, the stored records. Tests that only need the end result await the send; those
// that look at the item while it is still sending use startTask and wait for its flag.
class MessageMediaTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MessageRig> r;
    // Holds the files a test sends. The folder and its contents are removed when this is reset.
    std::unique_ptr<QTemporaryDir> files;
    // The notifier whose sends are tested. It is made by the rig, so cleanup() lets go of it
    // before the rig.
    std::shared_ptr<MessageListNotifier> list;

    // Only builds the path and creates nothing, which is how tests get the name of a file that
    // does not exist.
    QString file(const QString &name) const { return files->filePath(name); }
    // The logged uploads of one kind: image, video, voice or file. The server is new for each
    // test, so the list holds only that test's requests.
    QList<testserver::LoggedRequest> uploads(const QString &kind) {
        return r->server().requests(QStringLiteral("/upload/") + kind);
    }
    QList<testserver::LoggedRequest> sends() { return r->server().requests(QStringLiteral("/message/send")); }
    QString uploadedFileOf(const QString &url) { return r->server().uploadDir() + url.mid(QStringLiteral("/uploads").size()); }

private Q_SLOTS:
    // Runs once before all tests, so the database is opened a single time while the rigs come and
    // go.
    void initTestCase() { QVERIFY(openMessageDatabase()); }
    // A failed check in here makes Qt Test skip the test function, so no test runs with a rig that
    // did not start. The rig has to be started before it makes the list.
    void init() {
        r = std::make_unique<MessageRig>();
        QVERIFY(r->start(false));
        files = std::make_unique<QTemporaryDir>();
        list = r->makeList();
    }
    // Takes things down in reverse order of use: the list, then the rig that made it, then the
    // folder with the files they were given.
    void cleanup() {
        list.reset();
        r.reset();
        files.reset();
    }

    // A picture under 1 MiB goes up as it is, named image_<ms> with its own
    // extension; the item keeps the picked file and takes the server's URL.
    void smallPictureAsItIs() {
        const QString path = writePicture(file(QStringLiteral("cat.png")), 40, 30, "PNG");
        // The spaces around the caption are deliberate: both the request and the item must carry
        // "a cat".
        await(list->sendImageMessage(path, 40, 30, QStringLiteral("  a cat  ")));
        QCOMPARE(uploads(QStringLiteral("image")).size(), 1);
        const auto *part = uploads(QStringLiteral("image")).first().part(QStringLiteral("file"));
        // The expected name is built after the send, so this relies on the scheduler's clock still
        // showing the time at which the upload was named.
        QCOMPARE(part->filename, QStringLiteral("image_%1.png").arg(r->sched->nowMs()));
        QCOMPARE(part->contentType, QByteArray("image/png"));
        QFile original(path);
        original.open(QIODevice::ReadOnly);
        // Equal bytes show that the picture was not re-encoded. Reading the file after the send
        // also shows that a picked file is left in place.
        QCOMPARE(part->data, original.readAll());

        const Json sent = body(sends().first());
        // The wire types checked in these tests are 2 for a picture, 3 for a video, 5 for a file
        // and 20 for an album.
        QCOMPARE(sent["type"], Json(2));
        QCOMPARE(sent["content"]["text"], Json("a cat"));
        QCOMPARE(sent["content"]["media"]["mime_type"], Json("image/png"));
        QCOMPARE(sent["content"]["media"]["width"], Json(40));
        QCOMPARE(sent["content"]["media"]["size"], Json(original.size()));
        const MessageItem &m = list->state().first();
        QCOMPARE(m.status, MessageStatus::sent);
        QCOMPARE(m.localPath, std::optional<QString>(path));
        QCOMPARE(m.mediaUrl, std::optional<QString>(fromStd(sent["content"]["media"]["url"].get<std::string>())));
        QCOMPARE(m.content, QStringLiteral("a cat"));
        // The id in the request is the one kept on the item, which is what ties the two together.
        QCOMPARE(m.clientMsgId, std::optional<QString>(fromStd(sent["client_msg_id"].get<std::string>())));
    }

    // A large picture is re-encoded as a JPEG (scaled so its shorter side is
    // 1920) and uploaded as .jpg; the temporary copy is gone afterwards.
    void largePictureCompressed() {
        const QString path = writePicture(file(QStringLiteral("big.bmp")), 2600, 2000, "BMP");
        // Guards the premise of the test: a picture that is not above this limit would not show
        // that large ones are compressed.
        QVERIFY(QFileInfo(path).size() > ImageCompressUtil::kMinBytes);
        await(list->sendImageMessage(path, 2600, 2000));
        const auto *part = uploads(QStringLiteral("image")).first().part(QStringLiteral("file"));
        QVERIFY(part->filename.endsWith(QLatin1String(".jpg")));
        QCOMPARE(part->contentType, QByteArray("image/jpeg"));
        QImage uploaded;
        QVERIFY(uploaded.loadFromData(part->data, "JPEG"));
        // The shorter side goes from 2000 to 1920, a factor of 0.96, and 2600 * 0.96 = 2496 keeps
        // the proportions.
        QCOMPARE(uploaded.size(), QSize(2496, 1920));
        const Json media = body(sends().first())["content"]["media"];
        QCOMPARE(media["mime_type"], Json("image/jpeg"));
        // The size sent is that of the re-encoded JPEG, not of the BMP the user picked; the item's
        // mediaSize below follows it.
        QCOMPARE(media["size"], Json(part->data.size()));
        QVERIFY(QDir(appTemporaryDirectory()).entryList({QStringLiteral("compressed_*")}, QDir::Files).isEmpty());
        QCOMPARE(list->state().first().mediaSize, std::optional<qint64>(part->data.size()));
        // The item must point at the picked BMP, because the compressed copy has already been
        // deleted.
        QCOMPARE(list->state().first().localPath, std::optional<QString>(path));
    }

    // A video: first-frame thumbnail (at most 320 wide) made before the item
    // shows, video and thumbnail uploaded, the MIME type "video/" + extension.
    void videoWithThumbnail() {
        // The upper-case extension is deliberate: the upload name and the MIME type must both use
        // "mov" in lower case.
        const QString path = writeVideo(file(QStringLiteral("clip.MOV")));
        const auto done = startTask(list->sendVideoMessage(path, 640, 480, 4200, QStringLiteral("clip")));
        QVERIFY(TestServer::waitUntil([&] { return !list->state().isEmpty(); }));
        // Copied while the send is still running, because the item's thumbnail is replaced by the
        // server's URL once it is sent.
        const std::optional<QString> localThumb = list->state().first().thumbnail;
        QVERIFY(localThumb && isInAppTemporaryDirectory(*localThumb));
        // The frame is 640 wide, so the thumbnail is scaled by one half to reach the limit of 320.
        QCOMPARE(QImage(*localThumb).width(), 320);
        QVERIFY(TestServer::waitUntil([&] { return *done; }));

        QCOMPARE(uploads(QStringLiteral("video")).first().part(QStringLiteral("file"))->filename,
                 QStringLiteral("video_%1.mov").arg(r->sched->nowMs()));
        // The thumbnail goes through the picture upload path, so a video send makes one request to
        // /upload/video and one to /upload/image.
        QCOMPARE(uploads(QStringLiteral("image")).first().part(QStringLiteral("file"))->filename,
                 QStringLiteral("thumb_%1.jpg").arg(r->sched->nowMs()));
        const Json sent = body(sends().first());
        QCOMPARE(sent["type"], Json(3));
        const Json media = sent["content"]["media"];
        QCOMPARE(media["mime_type"], Json("video/mov"));
        QCOMPARE(media["duration"], Json(4200));
        QCOMPARE(media["size"], Json(QFileInfo(path).size()));
        const MessageItem &m = list->state().first();
        QCOMPARE(m.status, MessageStatus::sent);
        QCOMPARE(m.thumbnail, std::optional<QString>(fromStd(media["thumbnail"].get<std::string>())));
        QCOMPARE(m.mediaUrl, std::optional<QString>(fromStd(media["url"].get<std::string>())));
        QCOMPARE(m.duration, std::optional<qint64>(4200));
        QCOMPARE(m.localPath, std::optional<QString>(path));
    }

    // A video the decoder cannot read is sent without a thumbnail.
    void videoWithoutThumbnail() {
        // A run of 'x' bytes holds no picture data, so decoding fails, while the .mp4 name still
        // gives a valid MIME type.
        const QString path = writeBytes(file(QStringLiteral("broken.mp4")), QByteArray(4096, 'x'));
        await(list->sendVideoMessage(path));
        QVERIFY(test::logContains(QStringLiteral("[Message] Failed to generate video thumbnail: ")));
        QCOMPARE(uploads(QStringLiteral("image")).size(), 0);
        const Json media = body(sends().first())["content"]["media"];
        // The key must be absent altogether, not present with an empty or null value.
        QVERIFY(!media.contains("thumbnail"));
        QCOMPARE(media["mime_type"], Json("video/mp4"));
        QCOMPARE(list->state().first().status, MessageStatus::sent);
    }

    // One record is no album: a plain picture or video message.
    void albumOfOne_data() {
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("type");
        QTest::newRow("picture") << false << 2;
        QTest::newRow("video") << true << 3;
    }
    void albumOfOne() {
        QFETCH(bool, video);
        QFETCH(int, type);
        const QString path = video ? writeVideo(file(QStringLiteral("v.mp4")))
                                   : writePicture(file(QStringLiteral("p.png")), 20, 20, "PNG");
        // The fields are path, whether it is a video, width, height and duration in milliseconds.
        // Only the video has a duration.
        AlbumMediaRecord one{path, video, 20, 20, video ? std::optional<qint64>(1000) : std::nullopt};
        await(list->sendMediaAlbumMessage({one}, QStringLiteral(" cap ")));
        QCOMPARE(sends().size(), 1);
        QCOMPARE(body(sends().first())["type"], Json(type));
        QCOMPARE(body(sends().first())["content"]["text"], Json("cap"));
        QCOMPARE(int(list->state().first().type), type == 2 ? int(MessageItemType::image) : int(MessageItemType::video));
    }

    // An album goes out with the media that uploaded, in input order: a
    // refused picture and a missing file are left out. Names carry µs, the
    // server URLs map back to the local files, the sent album is stored.
    void albumWithPartialUploads() {
        const QString refused = writePicture(file(QStringLiteral("a.png")), 20, 20, "PNG");
        const QString video = writeVideo(file(QStringLiteral("b.mov")));
        const QString missing = file(QStringLiteral("gone.png"));
        const QString picture = writePicture(file(QStringLiteral("c.jpg")), 30, 20, "JPEG");
        // The scripted 500 hits the next picture upload, whichever it is. The refused picture
        // therefore has to come first in the records: the video's thumbnail and c.jpg are posted
        // to the same path and would otherwise take the failure.
        r->server().failNext("POST", QStringLiteral("/upload/image"), 500);
        const QList<AlbumMediaRecord> records{{refused, false, 20, 20, {}},
                                              {video, true, 640, 480, 2600},
                                              {missing, false, 10, 10, {}},
                                              {picture, false, 30, 20, {}}};
        const auto done = startTask(list->sendMediaAlbumMessage(records, QStringLiteral("trip")));
        QVERIFY(TestServer::waitUntil([&] { return !list->state().isEmpty(); }));
        // A copy, because its id is compared with that of the sent item at the end, after the list
        // has changed.
        const MessageItem shown = list->state().first();
        QCOMPARE(shown.type, MessageItemType::album);
        const auto localAlbum = AlbumContent::tryDecode(shown.content);
        // While sending, the album shows all four records, even the missing file, with local paths
        // as their URLs. The ones that fail drop out only in the sent album.
        QCOMPARE(localAlbum->items.size(), 4);
        QCOMPARE(localAlbum->items[1].url, video);
        QVERIFY(localAlbum->items[1].thumb && localAlbum->items[1].video);
        // Album content holds whole seconds: 2600 ms becomes 3, not 2. The request further down
        // still carries 2600.
        QCOMPARE(localAlbum->items[1].dur, std::optional<qint64>(3));
        QVERIFY(r->stored().isEmpty()); // an unsent album is not stored
        QVERIFY(TestServer::waitUntil([&] { return *done; }));

        // Sixteen digits are microseconds. A name in milliseconds, as single sends use, has
        // thirteen and would not match.
        const QRegularExpression micros(QStringLiteral("^(image|video|thumb)_\\d{16}\\.(png|mov|jpg)$"));
        for (const QString kind : {QStringLiteral("image"), QStringLiteral("video")})
            for (const auto &req : uploads(kind))
                QVERIFY2(micros.match(req.part(QStringLiteral("file"))->filename).hasMatch(),
                         qPrintable(req.part(QStringLiteral("file"))->filename));
        QCOMPARE(sends().size(), 1);
        const Json sent = body(sends().first());
        QCOMPARE(sent["type"], Json(20));
        QCOMPARE(sent["content"]["text"], Json("trip"));
        const Json medias = sent["content"]["medias"];
        // Four records less the refused and the missing one leave two: the video at index 0 and
        // c.jpg at index 1.
        QCOMPARE(medias.size(), size_t(2));
        QCOMPARE(medias[0]["mime_type"], Json("video/mov"));
        QCOMPARE(medias[0]["duration"], Json(2600));
        QVERIFY(medias[0].contains("thumbnail"));
        QCOMPARE(medias[1]["mime_type"], Json("image/jpeg"));
        QCOMPARE(medias[1]["width"], Json(30));

        const QString videoUrl = fromStd(medias[0]["url"].get<std::string>());
        const QString thumbUrl = fromStd(medias[0]["thumbnail"].get<std::string>());
        const QString pictureUrl = fromStd(medias[1]["url"].get<std::string>());
        QCOMPARE(kAlbumLocalOverrides.value(videoUrl), video);
        // The thumbnail's server URL has an entry of its own, leading to the local thumbnail made
        // before the upload and not to the video.
        QCOMPARE(kAlbumLocalOverrides.value(thumbUrl), *localAlbum->items[1].thumb);
        QCOMPARE(kAlbumLocalOverrides.value(pictureUrl), picture);

        const MessageItem m = list->state().first(); // a copy: the state may change while the store settles
        QCOMPARE(m.status, MessageStatus::sent);
        // The item first shows under a local id and takes another one when the send succeeds.
        QVERIFY(m.id != shown.id);
        const auto album = AlbumContent::tryDecode(m.content);
        QCOMPARE(album->caption, std::optional<QString>(QStringLiteral("trip")));
        QCOMPARE(album->items.size(), 2);
        QCOMPARE(album->items[0].url, videoUrl);
        QCOMPARE(album->items[0].dur, std::optional<qint64>(3));
        QCOMPARE(album->items[1].url, pictureUrl);
        r->settle();
        QCOMPARE(r->stored().size(), 1);
        QCOMPARE(r->stored().first().id, m.id);
        // The stored record has the image type, although the item is an album and the request had
        // type 20. Code that reads records back cannot tell an album by this type alone.
        QCOMPARE(r->stored().first().type, MsgType::image);
    }

    // An album none of whose media uploaded fails without a send and is never stored.
    void albumWithoutUploads() {
        // Neither file is ever written, so there is nothing to upload for either record.
        const QList<AlbumMediaRecord> records{{file(QStringLiteral("x.png")), false, {}, {}, {}},
                                              {file(QStringLiteral("y.mov")), true, {}, {}, {}}};
        await(list->sendMediaAlbumMessage(records, std::nullopt));
        QCOMPARE(sends().size(), 0);
        QCOMPARE(list->state().first().status, MessageStatus::failed);
        // Settling first gives a late write the chance to show up; checking at once could miss it.
        r->settle();
        QVERIFY(r->stored().isEmpty());
    }

    // Files: the user's file name, MIME type by its extension (a .mov file is
    // video/quicktime, .docx msword, none octet-stream); the size read before.
    void fileMessages_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        // The same extension gives "video/mov" when sent as a video; only a file send uses this
        // type.
        QTest::newRow("mov") << "holiday.mov" << "video/quicktime";
        QTest::newRow("docx") << "report.docx" << "application/msword";
        QTest::newRow("no extension") << "README" << "application/octet-stream";
    }
    void fileMessages() {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        // The file on disk has neither the user's name nor an extension, so the name and the MIME
        // type can only come from the name argument.
        const QString path = writeBytes(file(QStringLiteral("stored-under-another-name")), QByteArray(1500, 'f'));
        await(list->sendFileMessage(path, name));
        QCOMPARE(uploads(QStringLiteral("file")).first().part(QStringLiteral("file"))->filename, name);
        const Json sent = body(sends().first());
        QCOMPARE(sent["type"], Json(5));
        QCOMPARE(sent["content"]["file"]["name"], Json(toStd(name)));
        QCOMPARE(sent["content"]["file"]["mime_type"], Json(toStd(mime)));
        QCOMPARE(sent["content"]["file"]["size"], Json(1500));
        const MessageItem &m = list->state().first();
        QCOMPARE(m.fileName, std::optional<QString>(name));
        QCOMPARE(m.mediaSize, std::optional<qint64>(1500));
        QCOMPARE(m.status, MessageStatus::sent);
    }

    // A voice note: "voice_<ms>.m4a" with the duration field in ms, sent with
    // the size the upload answered; a recording in our temporary folder goes.
    void voiceNote() {
        // Placed in the app's temporary folder because only a recording there is expected to be
        // deleted after the send. The .aac extension is not kept: the upload is named .m4a.
        const QString path = writeBytes(appTemporaryDirectory() + QStringLiteral("/rec.aac"), QByteArray(900, 'v'));
        await(list->sendVoiceMessage(path, 4200));
        const auto upload = uploads(QStringLiteral("voice")).first();
        QCOMPARE(upload.part(QStringLiteral("file"))->filename, QStringLiteral("voice_%1.m4a").arg(r->sched->nowMs()));
        // The duration travels as a text form field next to the file, hence the comparison with a
        // string of digits.
        QCOMPARE(upload.part(QStringLiteral("duration"))->data, QByteArray("4200"));
        const Json voice = body(sends().first())["content"]["voice"];
        QCOMPARE(voice["duration"], Json(4200));
        QCOMPARE(voice["size"], Json(900));
        QCOMPARE(list->state().first().mediaSize, std::optional<qint64>(900));
        QCOMPARE(list->state().first().duration, std::optional<qint64>(4200));
        QVERIFY(!QFile::exists(path));
    }

    // Failures leave the item failed and log the Part's line; nothing is queued.
    void failures_data() {
        // The kind chooses both the request that fails and the method that is called. "send" uses
        // a picture whose upload succeeds, so only the message request is refused. An empty log
        // means that no log line is checked.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("log");
        QTest::newRow("picture upload refused") << "image" << "[Image] Upload failed: scripted failure";
        QTest::newRow("voice upload refused") << "voice" << "[Voice] Upload failed: scripted failure";
        QTest::newRow("file upload refused") << "file" << "[File] Upload failed: scripted failure";
        QTest::newRow("send refused") << "send" << "";
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(QString, log);
        const QString path = writePicture(file(QStringLiteral("f.png")), 10, 10, "PNG");
        if (kind == QLatin1String("send")) r->server().failNext("POST", QStringLiteral("/message/send"), 403);
        else r->server().failNext("POST", QStringLiteral("/upload/") + kind, 413);
        // The last branch serves both "image" and "send". The PNG also stands for the voice note
        // and the file.
        if (kind == QLatin1String("voice")) await(list->sendVoiceMessage(path, 1000));
        else if (kind == QLatin1String("file")) await(list->sendFileMessage(path, QStringLiteral("f.png")));
        else await(list->sendImageMessage(path, 10, 10));
        QCOMPARE(list->state().first().status, MessageStatus::failed);
        if (!log.isEmpty()) QVERIFY(test::logContains(log));
        QVERIFY(OfflineMessageQueue::instance().entries().isEmpty());
        r->settle();
        // A failed single message is stored with its failed status, unlike a failed album, which
        // is not stored at all.
        QCOMPARE(r->stored().first().status, MsgStatus::failed);
    }
};

// The class is declared in this source file, so its moc output is included right after it; without
// that the Q_OBJECT members would have no definitions.
LIRUNE_TEST_MAIN(MessageMediaTest)
#include "message_media_test.moc"
