/*
 * Encodes PCM samples to an m4a file through an encoder loaded from a module, then reads the file
 * back with libavformat to check container, codec and length. The calls follow a fixed order:
 * open(), any number of write() calls, then finish(), after which the file can be read. Two
 * further tests cover an open() that fails and an encoder destroyed without finish().
 */
#include <QObject>

#include "voice_encoder_loader.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

using lirune::linux_platform::loadVoiceEncoder;
using lirune::voice::VoiceEncoder;

namespace {
// An encoder from the module, loaded the way the recorder loads it.
std::unique_ptr<VoiceEncoder> moduleEncoder() {
    // Returns null when the module cannot be loaded and logs the reason, so callers check the
    // pointer before using it.
    QString error;
    auto encoder = loadVoiceEncoder(&error);
    if (!encoder) qWarning("%s", qPrintable(error));
    return encoder;
}
} // namespace

class M4aVoiceEncoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One second of a 440 Hz tone, fed in uneven pieces, reads back as one
    // AAC stream of about a second at 44.1 kHz mono.
    void encodesOneSecondOfPcm() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voice_1.m4a"));
        std::vector<int16_t> pcm(44100);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = int16_t(12000 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
        const auto encoder = moduleEncoder();
        QVERIFY(encoder);
        QVERIFY2(encoder->open(path, 44100, 1, 128000), qPrintable(encoder->error()));
        size_t at = 0;
        for (size_t piece : {size_t(1000), size_t(4410), size_t(777)}) {
            while (at + piece <= pcm.size()) {
                QVERIFY(encoder->write(pcm.data() + at, piece));
                at += piece;
            }
        }
        // The loops take whole pieces and stop at 44000 samples, so the last 100 go in here as a
        // short write.
        QVERIFY(encoder->write(pcm.data() + at, pcm.size() - at));
        QVERIFY2(encoder->finish(), qPrintable(encoder->error()));

        AVFormatContext *fmt = nullptr;
        QCOMPARE(avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr), 0);
        QVERIFY(avformat_find_stream_info(fmt, nullptr) >= 0);
        QVERIFY(QByteArray(fmt->iformat->name).contains("m4a"));
        QCOMPARE(fmt->nb_streams, 1u);
        const AVCodecParameters *par = fmt->streams[0]->codecpar;
        QCOMPARE(par->codec_id, AV_CODEC_ID_AAC);
        QCOMPARE(par->sample_rate, 44100);
        QCOMPARE(par->ch_layout.nb_channels, 1);
        // The duration is in units of AV_TIME_BASE, a millionth of a second. AAC works in frames
        // of 1024 samples, so 44100 samples need 44 frames, or 45056 samples and about 1.02
        // seconds; the window leaves room for such padding.
        const double seconds = double(fmt->duration) / AV_TIME_BASE;
        QVERIFY2(seconds > 0.95 && seconds < 1.1, qPrintable(QString::number(seconds)));
        avformat_close_input(&fmt);
    }

    // A file that cannot be written fails at open and leaves nothing.
    void unwritablePathFails() {
        const auto encoder = moduleEncoder();
        QVERIFY(encoder);
        QVERIFY(!encoder->open(QStringLiteral("/nonexistent-dir/voice.m4a"), 44100, 1, 128000));
        QVERIFY(!encoder->error().isEmpty());
        // After a failed open() there is nothing to complete, so finish() has to report failure
        // too.
        QVERIFY(!encoder->finish());
    }

    // An encoder dropped before finishing removes its half-written file.
    void unfinishedFileIsRemoved() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("voice_2.m4a"));
        {
            // The inner scope destroys the encoder before the check below, while the temporary
            // folder still exists. Otherwise the folder's own clean-up could not be told from the
            // encoder's.
            const auto encoder = moduleEncoder();
            QVERIFY(encoder);
            QVERIFY(encoder->open(path, 44100, 1, 128000));
            std::vector<int16_t> pcm(4410, 100);
            QVERIFY(encoder->write(pcm.data(), pcm.size()));
        }
        QVERIFY(!QFile::exists(path));
    }
};

LIRUNE_TEST_MAIN(M4aVoiceEncoderTest)
#include "m4a_voice_encoder_test.moc"
