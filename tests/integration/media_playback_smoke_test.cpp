#include "backend_fixture.h"
#include "core/platform/platform_registry.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/voice_bubble.h"
#include "features/chat/widgets/message_bubble/video_player_page.h"
#include "features/chat/widgets/message_bubble/voice_note_files.h"
#include "core/ui/overlay_host.h"
#include "qt_media_playback.h"
#include "test_main.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

using namespace lirune;

namespace {

void putU32(QByteArray &out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 4);
}
void putU16(QByteArray &out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 2);
}
QByteArray avi4(const char *four) { return QByteArray(four, 4); }
QByteArray aviChunk(const char *id, const QByteArray &data) {
    QByteArray out = avi4(id);
    putU32(out, quint32(data.size()));
    out += data;
    if (data.size() % 2) out.append('\0');
    return out;
}
QByteArray aviList(const char *type, const QByteArray &data) {
    return aviChunk("LIST", avi4(type) + data);
}

// A one-second Motion-JPEG AVI of `frames` coloured pictures at 10 frames a second.
QByteArray motionJpegAvi(int width, int height, int frames) {
    QList<QByteArray> jpegs;
    for (int i = 0; i < frames; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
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
    for (quint32 v : {0u, 0u, 0u, 1u, 10u, 0u, quint32(frames), 0u, 0xFFFFFFFFu, 0u}) putU32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(width), quint16(height)}) putU16(strh, v);
    QByteArray strf;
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
        putU32(idx, quint32(4 + movi.size()));
        putU32(idx, quint32(jpeg.size()));
        movi += aviChunk("00dc", jpeg);
    }
    return aviChunk("RIFF", avi4("AVI ") + hdrl + aviList("movi", movi) + aviChunk("idx1", idx));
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
        QTRY_VERIFY_WITH_TIMEOUT(voice.isPlaying(), 20000);
        QCOMPARE(voice.source(), VoiceNoteFiles::localPathFor(_backend.server.origin() + QStringLiteral("/uploads/") + name, m.id));
        QTRY_VERIFY_WITH_TIMEOUT(!voice.isPlaying(), 20000);
        QCOMPARE(_backend.server.requestCount(QStringLiteral("/uploads/") + name), 1);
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
        QTRY_VERIFY_WITH_TIMEOUT(!page->isPlaying() && page->positionMs() > 0, 20000);
        page->close();
    }
};

LIRUNE_TEST_MAIN(MediaPlaybackSmokeTest)
#include "media_playback_smoke_test.moc"
