/*
 * Generates small media files and plays them to their end through the application's own playback
 * classes, with a real backend server and a real multimedia player. The helpers build an AVI byte
 * by byte, an M4A through the application's voice encoder and an MP4 through FFmpeg. Files copied
 * or written into the server's upload directory are fetched back under /uploads/, while the M4A
 * and MP4 are played straight from a temporary directory. initTestCase must run first, because it
 * starts the server and registers the playback plugin the tests rely on. Playback is asynchronous,
 * so the tests poll with timeouts.
 */
#include "backend_fixture.h"
#include "core/platform/platform_registry.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/voice_bubble.h"
#include "features/chat/widgets/message_bubble/video_player_page.h"
#include "features/chat/widgets/message_bubble/voice_note_files.h"
#include "core/ui/overlay_host.h"
#include "qt_media_playback.h"
#include "test_main.h"
#include "voice_encoder_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

using namespace lirune;

namespace {

// Appends in little-endian order on any host, because RIFF stores its integers that way.
void putU32(QByteArray &out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 4);
}
void putU16(QByteArray &out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 2);
}
// Copies exactly four bytes, so the argument must hold at least four characters; shorter codes
// need trailing spaces, as in "AVI ".
QByteArray avi4(const char *four) { return QByteArray(four, 4); }
// The size field counts the data alone, not the 8-byte header or the pad byte that keeps the next
// chunk on an even offset. Five bytes of data give a size field of 5 and a chunk of 14 bytes.
QByteArray aviChunk(const char *id, const QByteArray &data) {
    QByteArray out = avi4(id);
    putU32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2) out.append('\0');
    return out;
}
// The list type is part of the chunk's data, so the stored size is four more than the size of the
// children.
QByteArray aviList(const char *type, const QByteArray &data) {
    return aviChunk("LIST", avi4(type) + data);
}

// A one-second Motion-JPEG AVI of `frames` coloured pictures at 10 frames a second.
QByteArray motionJpegAvi(int width, int height, int frames) {
    QList<QByteArray> jpegs;
    for (int i = 0; i < frames; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        // The hue moves 36 degrees a frame, so ten frames get ten different hues, 0 to 324, before
        // the cycle repeats.
        image.fill(QColor::fromHsv(i * 36 % 360, 200, 220));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        jpegs << jpeg;
    }
    QByteArray avih;
    for (quint32 v : {100000u, 0u, 0u, 0x10u, quint32(frames), 0u, 1u, 0u, quint32(width), quint32(height), 0u, 0u, 0u, 0u})
        putU32(avih, v);
    QByteArray strh = avi4("vids") + avi4("MJPG");
    // Scale 1 and rate 10 give ten frames a second and must agree with the 100000 microseconds per
    // frame in avih. With 10 frames the clip lasts one second.
    for (quint32 v : {0u, 0u, 0u, 1u, 10u, 0u, quint32(frames), 0u, 0xFFFFFFFFu, 0u}) putU32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(width), quint16(height)}) putU16(strh, v);
    QByteArray strf;
    // The format header states its own length: 4+4+4+2+2+4 bytes plus five more 32-bit fields make
    // 40. Adding or dropping a field below means changing this number.
    putU32(strf, 40);
    putU32(strf, quint32(width));
    putU32(strf, quint32(height));
    putU16(strf, 1);
    putU16(strf, 24);
    strf += avi4("MJPG");
    for (quint32 v : {quint32(width * height * 3), 0u, 0u, 0u, 0u}) putU32(strf, v);
    const QByteArray hdrl = aviList("hdrl", aviChunk("avih", avih) + aviList("strl", aviChunk("strh", strh) + aviChunk("strf", strf)));
    QByteArray movi;
    QByteArray idx;
    for (const QByteArray &jpeg : jpegs) {
        idx += avi4("00dc");
        putU32(idx, 0x10);
        // Offsets count from the "movi" list type, so the first frame is at 4. This must be
        // computed before the chunk is appended: if the first JPEG has 1001 bytes, its chunk takes
        // 1010 with header and padding, and the second frame's offset is 1014.
        putU32(idx, quint32(4 + movi.size()));
        putU32(idx, quint32(jpeg.size()));
        movi += aviChunk("00dc", jpeg);
    }
    // RIFF has the same layout as a list, with "AVI " as its type, so aviChunk also fills in the
    // size of the whole file. The index follows movi, whose chunks it points to.
    return aviChunk("RIFF", avi4("AVI ") + hdrl + aviList("movi", movi) + aviChunk("idx1", idx));
}

// A voice note as the application records it: two seconds of a tone through
// the application's own voice encoder (AAC in an M4A file).
bool writeVoiceNote(const QString &path) {
    QString error;
    const auto encoder = linux_platform::loadVoiceEncoder(&error);
    if (!encoder || !encoder->open(path, 44100, 1, 128000)) return false;
    // One channel at 44100 samples a second, so twice that many samples is two seconds. The peak
    // of 9000 stays well inside the 16-bit range.
    std::vector<int16_t> pcm(44100 * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(9000 * std::sin(2 * M_PI * 330.0 * double(i) / 44100.0));
    // finish() runs only if write() succeeded, and both must succeed for the file to count as
    // written.
    return encoder->write(pcm.data(), pcm.size()) && encoder->finish();
}

// Two seconds of H.264 video at 10 frames a second in an MP4 file, as phones
// and cameras send them.
bool writeH264Video(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mp4", name.constData()) < 0) return false;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        avformat_free_context(oc);
        return false;
    }
    AVStream *st = avformat_new_stream(oc, nullptr);
    AVCodecContext *cc = avcodec_alloc_context3(codec);
    cc->width = 160;
    cc->height = 120;
    cc->pix_fmt = AV_PIX_FMT_YUV420P;
    cc->time_base = {1, 10};
    cc->framerate = {10, 1};
    cc->gop_size = 10;
    // Must be set before avcodec_open2: MP4 keeps the codec headers in the file header rather than
    // in the stream, and the encoder decides where to put them when it opens.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(cc->priv_data, "preset", "ultrafast", 0);
    // The parameters are copied after opening because the encoder fills in its extradata then, and
    // the muxer needs that for the file header.
    bool ok = avcodec_open2(cc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, cc) >= 0;
    st->time_base = cc->time_base;
    ok = ok && avio_open(&oc->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    AVFrame *frame = av_frame_alloc();
    frame->format = cc->pix_fmt;
    frame->width = cc->width;
    frame->height = cc->height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    AVPacket *pkt = av_packet_alloc();
    // Writes out the packets the encoder has ready, which may be none or several after one frame.
    // The muxer may replace the stream's time base in avformat_write_header, so timestamps are
    // converted: with a stream base of 1/10240, picture 3 becomes 3072. The write call takes over
    // the packet's data and leaves pkt blank for reuse.
    auto drain = [&] {
        while (avcodec_receive_packet(cc, pkt) >= 0) {
            av_packet_rescale_ts(pkt, cc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(oc, pkt);
        }
    };
    for (int i = 0; ok && i < 20; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer, so the frame
        // gets its own copy before being painted over.
        av_frame_make_writable(frame);
        // Rows are addressed by linesize, which can be wider than the picture because of
        // alignment. Brightness rises from 40 to 192 over the 20 frames, so it fits in a byte; the
        // two chroma planes are half as wide and high and rise from 90 to 166.
        for (int y = 0; y < frame->height; ++y) memset(frame->data[0] + y * frame->linesize[0], 40 + i * 8, frame->width);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < frame->height / 2; ++y) memset(frame->data[p] + y * frame->linesize[p], 90 + i * 4, frame->width / 2);
        frame->pts = i;
        ok = avcodec_send_frame(cc, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder that the input has ended; the drain after it collects the
    // pictures still held back, without which the clip would lose its tail.
    avcodec_send_frame(cc, nullptr);
    drain();
    // The trailer writes the MP4 index, so the file cannot be played until this succeeds.
    if (ok) ok = av_write_trailer(oc) >= 0;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&cc);
    // avformat_free_context does not close the output file, so it is closed first, while oc is
    // still valid.
    avio_closep(&oc->pb);
    avformat_free_context(oc);
    return ok;
}

// Those of `elements` that GStreamer (which plays media under Qt Multimedia
// here) does not have.
QStringList missingGStreamerElements(const QStringList &elements) {
    // Loaded at run time, so the test needs no GStreamer headers or link dependency. If loading or
    // initialising fails, the returned list holds a description instead of an element name, so the
    // caller's isEmpty() check still fails with a readable message.
    QLibrary gst(QStringLiteral("gstreamer-1.0"), 0);
    if (!gst.load()) return {QStringLiteral("libgstreamer-1.0 itself")};
    using InitCheck = int (*)(int *, char ***, void **);
    using Find = void *(*)(const char *);
    using Unref = void (*)(void *);
    const auto init = reinterpret_cast<InitCheck>(gst.resolve("gst_init_check"));
    const auto find = reinterpret_cast<Find>(gst.resolve("gst_element_factory_find"));
    const auto unref = reinterpret_cast<Unref>(gst.resolve("gst_object_unref"));
    if (!init || !find || !unref || !init(nullptr, nullptr, nullptr)) return {QStringLiteral("a working GStreamer")};
    QStringList missing;
    for (const QString &e : elements) {
        void *factory = find(e.toUtf8().constData());
        // The lookup returns a reference owned by the caller, which has to be given back.
        if (factory) unref(factory);
        else missing << e;
    }
    return missing;
}

} // namespace

// Media served by the test backend, played through the real multimedia
// backend (GStreamer plays without a sound device).
class MediaPlaybackSmokeTest : public QObject {
    Q_OBJECT
    test::BackendFixture _backend;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_backend.start());
        platform::registry().registerPlugin(std::make_shared<linux_platform::QtMediaPlayback>());
    }

    // A voice note is downloaded over TLS, played from its local copy to the end.
    void voiceNotePlaysToTheEnd() {
        const QString name = QStringLiteral("0123456789abcdef0123456789abcdef.mp3");
        QVERIFY(QFile::copy(QStringLiteral(":/assets/sounds/crisp.mp3"), _backend.server.uploadDir() + "/" + name));
        MessageItem m;
        m.id = QStringLiteral("smoke-voice");
        m.type = MessageItemType::voice;
        m.mediaUrl = QStringLiteral("/uploads/") + name;
        m.duration = 500;
        VoicePlayback voice;
        voice.toggle(m, nullptr, {});
        // A player that has not started is also not playing, so the start is awaited first;
        // otherwise the later wait for the end could pass at once.
        QTRY_VERIFY_WITH_TIMEOUT(voice.isPlaying(), 20000);
        // The message carries a relative URL, but the local path is derived from the full one,
        // server origin included. Matching it shows that the player was given the downloaded copy.
        QCOMPARE(voice.source(), VoiceNoteFiles::localPathFor(_backend.server.origin() + QStringLiteral("/uploads/") + name, m.id));
        QTRY_VERIFY_WITH_TIMEOUT(!voice.isPlaying(), 20000);
        QCOMPARE(_backend.server.requestCount(QStringLiteral("/uploads/") + name), 1);
    }

    void appsOwnMediaPlay_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("elements"); // what GStreamer needs to play it
        QTest::newRow("voice note (AAC in M4A)") << "voice" << QStringList{"qtdemux", "avdec_aac"};
        QTest::newRow("video (H.264 in MP4)") << "video" << QStringList{"qtdemux", "avdec_h264"};
    }
    // The application's own voice notes and the common video format play to
    // their end on a machine set up by the install script; a failure names
    // the GStreamer element that is missing.
    void appsOwnMediaPlay() {
        QFETCH(QString, kind);
        QFETCH(QStringList, elements);
        QTemporaryDir dir;
        const bool video = kind == QLatin1String("video");
        const QString path = dir.filePath(video ? QStringLiteral("clip.mp4") : QStringLiteral("voice_1.m4a"));
        QVERIFY(video ? writeH264Video(path) : writeVoiceNote(path));

        const auto player = platform::registry().get<platform::MediaPlayback>()->createPlayer(video);
        bool ended = false;
        int frames = 0;
        QString error;
        platform::MediaPlayerEvents events;
        events.ended = [&] { ended = true; };
        events.failed = [&](const QString &why) { error = why; };
        events.frame = [&](const QImage &) { ++frames; };
        // The events are attached before the source is set, so a failure while opening the file is
        // also caught.
        player->setEvents(events);
        player->setSource(path);
        player->play();
        QTRY_VERIFY_WITH_TIMEOUT(ended || !error.isEmpty(), 30000);
        // Checked before the playback result, so a missing decoder is reported by name together
        // with the player's own error. A missing element fails the test even if playback ended.
        const QStringList missing = missingGStreamerElements(elements);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("GStreamer lacks %1 (Debian: gstreamer1.0-libav); playback said: %2")
                                                   .arg(missing.join(QStringLiteral(", ")), error)));
        QVERIFY2(ended, qPrintable(error));
        if (video) QVERIFY(frames > 0);
    }

    // A video from the test backend opens in the player page (through the
    // media file cache when the stream cannot be opened), shows pictures and
    // plays to its end.
    void videoPlays() {
        const QString name = QStringLiteral("fedcba9876543210fedcba9876543210.avi");
        QFile f(_backend.server.uploadDir() + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(motionJpegAvi(160, 120, 10));
        f.close();
        QWidget root;
        root.resize(640, 480);
        new ui::OverlayHost(&root);
        root.show();
        VideoPlayerPage::Spec spec;
        spec.videoUrl = _backend.server.origin() + QStringLiteral("/uploads/") + name;
        VideoPlayerPage *page = VideoPlayerPage::open(&root, spec);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->initialized(), 30000);
        QCOMPARE(page->durationMs() > 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(page->isPlaying(), 20000);
        // Being stopped is not enough, since that is also the state before playback; a position
        // above zero shows that the clip advanced.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isPlaying() && page->positionMs() > 0, 20000);
        page->close();
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
LIRUNE_TEST_MAIN(MediaPlaybackSmokeTest)
#include "media_playback_smoke_test.moc"
