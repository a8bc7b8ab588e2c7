#include "core/utils/app_temp_dir.h"
#include "core/utils/image_compress_util.h"
#include "shared/widgets/picked_image.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QBuffer>
#include <QImageReader>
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

    // A picked picture re-encoded for the avatar crop (1200 px, quality 85)
    // or the recharge proof (any size, quality 80): scaled down to fit, never
    // up, always an opaque JPEG.
    void pickedImage_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<QSize>("result");
        QTest::newRow("landscape over the limit") << QSize(3000, 2000) << 1200 << QSize(1200, 800);
        QTest::newRow("portrait over the limit") << QSize(900, 1800) << 1200 << QSize(600, 1200);
        QTest::newRow("under the limit") << QSize(640, 480) << 1200 << QSize(640, 480);
        QTest::newRow("exactly the limit") << QSize(1200, 1200) << 1200 << QSize(1200, 1200);
        QTest::newRow("no limit") << QSize(2500, 100) << 0 << QSize(2500, 100);
    }
    void pickedImage() {
        QFETCH(QSize, source);
        QFETCH(int, maxSide);
        QFETCH(QSize, result);
        // A half-transparent PNG: the copy must not come out black where it was clear.
        QImage picture(source, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        const QString path = QDir::temp().filePath(QStringLiteral("picked_source.png"));
        QVERIFY(picture.save(path));

        const QByteArray jpeg = reencodePickedImage(path, maxSide, 85);
        QBuffer buffer;
        buffer.setData(jpeg);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage back = reader.read();
        QCOMPARE(back.size(), result);
        QVERIFY(qGray(back.pixel(back.width() / 2, back.height() / 2)) > 240);

        const QString file = QCoro::waitFor(reencodePickedImageToFile(path, maxSide, 85, QStringLiteral("picked_")));
        QVERIFY(isInAppTemporaryDirectory(file));
        QCOMPARE(QImageReader(file).size(), result);
        QVERIFY(QFileInfo(path).exists()); // the user's own file stays
        removeAppTemporaryFile(file);
        QFile::remove(path);
    }

    void unreadablePickedImageGivesNothing() {
        const QString junk = QDir::temp().filePath(QStringLiteral("picked_junk.png"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        QVERIFY(reencodePickedImage(junk, 1200, 85).isEmpty());
        QVERIFY(QCoro::waitFor(reencodePickedImageToFile(junk, 1200, 85, QStringLiteral("picked_"))).isEmpty());
        QVERIFY(QDir(appTemporaryDirectory()).entryList({QStringLiteral("picked_*")}, QDir::Files).isEmpty());
        QFile::remove(junk);
    }
};

LIRUNE_TEST_MAIN(ImageCompressUtilTest)
#include "image_compress_util_test.moc"
