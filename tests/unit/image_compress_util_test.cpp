#include "core/utils/app_temp_dir.h"
#include "core/utils/image_compress_util.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QImageWriter>
#include <QRandomGenerator>

using namespace lirune;

namespace {

QString noisePicture(const QString &name, QSize size, const char *format, int quality) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) line[x] = 0xFF000000u | (rng.generate() & 0xFFFFFFu);
    }
    const QString path = QDir::temp().filePath(name);
    QImageWriter writer(path, format);
    if (quality >= 0) writer.setQuality(quality);
    writer.write(image);
    return path;
}

QStringList compressedFiles() {
    return QDir(appTemporaryDirectory()).entryList({QStringLiteral("compressed_*")}, QDir::Files);
}

} // namespace

class ImageCompressUtilTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << qint64(512) << "512 B";
        QTest::newRow("just under a KiB") << qint64(1023) << "1023 B";
        QTest::newRow("KiB") << qint64(1536) << "1.5 KB";
        QTest::newRow("just under a MiB") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("MiB") << qint64(3355443) << "3.2 MB";
    }
    void formatSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ImageCompressUtil::_formatSize(bytes), text);
    }

    void smallAndMissingFilesPassUnchanged() {
        const QString small = noisePicture(QStringLiteral("small.png"), QSize(100, 100), "PNG", -1);
        QCOMPARE(QCoro::waitFor(ImageCompressUtil::compressImage(small)), small);
        QVERIFY(test::logContains(QStringLiteral("[ImageCompress] Skip: file size ")));
        QVERIFY(test::logContains(QStringLiteral(" < threshold")));
        const QString missing = QDir::temp().filePath(QStringLiteral("no-such-picture.png"));
        QCOMPARE(QCoro::waitFor(ImageCompressUtil::compressImage(missing)), missing);
        QVERIFY(compressedFiles().isEmpty());
        QFile::remove(small);
    }

    // A JPEG kept at a low quality comes out bigger at quality 85: the
    // original is used and the copy goes.
    void largerResultKeepsTheOriginal() {
        const QString coarse = noisePicture(QStringLiteral("coarse.jpg"), QSize(2400, 1920), "JPEG", 30);
        QVERIFY(QFileInfo(coarse).size() >= ImageCompressUtil::kMinBytes);
        test::clearLog();
        QCOMPARE(QCoro::waitFor(ImageCompressUtil::compressImage(coarse)), coarse);
        QVERIFY(test::logContains(QStringLiteral("[ImageCompress] Compressing: ")));
        QVERIFY(test::logContains(QStringLiteral("[ImageCompress] Done: ")));
        QVERIFY(test::logContains(QStringLiteral("[ImageCompress] Compressed larger, using original")));
        QVERIFY(compressedFiles().isEmpty());
        QFile::remove(coarse);
    }

    void unreadablePictureFallsBack() {
        const QString junk = QDir::temp().filePath(QStringLiteral("junk.jpg"));
        QFile f(junk);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(int(ImageCompressUtil::kMinBytes), 'x'));
        f.close();
        test::clearLog();
        QCOMPARE(QCoro::waitFor(ImageCompressUtil::compressImage(junk)), junk);
        QVERIFY(test::logContains(QStringLiteral("[ImageCompress] Failed, using original")));
        QVERIFY(compressedFiles().isEmpty());
        QFile::remove(junk);
    }
};

LIRUNE_TEST_MAIN(ImageCompressUtilTest)
#include "image_compress_util_test.moc"
