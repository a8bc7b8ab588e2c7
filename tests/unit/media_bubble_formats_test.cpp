/*
 * Checks pure formatting and naming functions against tables of literal expectations: byte sizes,
 * three duration styles, the icon, colour and viewer choice for a file extension, and the path
 * where a received file is stored. Each _data slot fills rows, and QtTest runs the slot of the
 * same name once per row. No file is created: the paths are only built as strings and inspected,
 * so the tests need no folder on disk. The limits of each rule are covered by neighbouring values,
 * such as 1023 and 1024 bytes.
 */
#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/file_kind.h"
#include "features/chat/widgets/message_bubble/media_formats.h"
#include "test_main.h"

#include <QDir>
#include <QFileInfo>

using namespace lirune;

// The texts and file rules shared by the video, voice and file bubbles.
class MediaBubbleFormatsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest pairs this slot with fileSize() by its _data suffix. The column names and types here
    // must match the QFETCH lines there, or the fetch fails at run time.
    void fileSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        // The unit is chosen from the raw byte count before rounding. 1048575 / 1024 is 1023.999,
        // which one decimal turns into 1024.0, and the text stays in KB instead of moving on to
        // 1.0 MB.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1073741823") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("1073741824") << qint64(1073741824) << "1.0 GB";
        // 5905580032 / 1073741824 is exactly 5.5, so the row does not depend on rounding.
        QTest::newRow("5.5 GB") << qint64(5905580032) << "5.5 GB";
    }
    void fileSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes), text);
    }

    // The video chip rounds to the nearest second, the voice note drops the
    // part of a second; the player pads every part and adds hours.
    void durations_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("player");
        QTest::newRow("0") << qint64(0) << "0:00" << "0:00" << "00:00";
        QTest::newRow("499") << qint64(499) << "0:00" << "0:00" << "00:00";
        QTest::newRow("500") << qint64(500) << "0:01" << "0:00" << "00:00";
        // One millisecond short of a minute separates the styles: the chip rounds up to 60 seconds
        // and carries into the minutes, the other two cut down to 59.
        QTest::newRow("59 999") << qint64(59999) << "1:00" << "0:59" << "00:59";
        QTest::newRow("60 000") << qint64(60000) << "1:00" << "1:00" << "01:00";
        QTest::newRow("61 499") << qint64(61499) << "1:01" << "1:01" << "01:01";
        QTest::newRow("61 500") << qint64(61500) << "1:02" << "1:01" << "01:01";
        QTest::newRow("600 000") << qint64(600000) << "10:00" << "10:00" << "10:00";
        QTest::newRow("42 s") << qint64(42000) << "0:42" << "0:42" << "00:42";
        // 3723 seconds are 62 minutes and 3 seconds. The chip and the voice text let the minutes
        // run past 59, and only the player splits off the hour.
        QTest::newRow("1:02:03") << qint64(3723000) << "62:03" << "62:03" << "01:02:03";
        // A negative length counts as zero in all three styles, so no minus sign reaches the text.
        QTest::newRow("negative") << qint64(-5000) << "0:00" << "0:00" << "00:00";
    }
    void durations() {
        QFETCH(qint64, ms);
        QFETCH(QString, chip);
        QFETCH(QString, voice);
        QFETCH(QString, player);
        QCOMPARE(formatVideoChipDuration(ms), chip);
        QCOMPARE(formatVoiceDuration(ms), voice);
        QCOMPARE(formatPlayerTime(ms), player);
    }

    void fileIcons_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("icon");
        QTest::addColumn<uint>("color");
        QTest::addColumn<bool>("imageViewer");
        using O = std::optional<QString>;
        QTest::newRow("upper-case pdf") << O("Report.PDF") << "pdf" << int(MediaIcon::pdf) << 0xFFE53935u << false;
        QTest::newRow("docx") << O("a.docx") << "docx" << int(MediaIcon::document) << 0xFF2196F3u << false;
        QTest::newRow("xls") << O("t.xls") << "xls" << int(MediaIcon::table) << 0xFF4CAF50u << false;
        QTest::newRow("pptx") << O("s.pptx") << "pptx" << int(MediaIcon::slides) << 0xFFFF9800u << false;
        QTest::newRow("7z") << O("x.7z") << "7z" << int(MediaIcon::archive) << 0xFF9C27B0u << false;
        QTest::newRow("m4a") << O("v.m4a") << "m4a" << int(MediaIcon::audioFile) << 0xFFE91E63u << false;
        QTest::newRow("mov") << O("c.mov") << "mov" << int(MediaIcon::videoFile) << 0xFF00BCD4u << false;
        QTest::newRow("webp") << O("p.webp") << "webp" << int(MediaIcon::image) << 0xFF8BC34Au << true;
        QTest::newRow("txt") << O("n.txt") << "txt" << int(MediaIcon::textFile) << 0xFF607D8Bu << false;
        QTest::newRow("apk") << O("app.apk") << "apk" << int(MediaIcon::android) << 0xFF3DDC84u << false;
        // Only the part after the last dot counts, and "gz" is not among the archive extensions,
        // so this gets the generic icon although 7z gets the archive one.
        QTest::newRow("tar.gz") << O("archive.tar.gz") << "gz" << int(MediaIcon::genericFile) << 0xFF1E9AFEu << false;
        // Without a dot the whole name, in lower case, is taken as the extension. It matches no
        // known kind and falls back to the generic icon.
        QTest::newRow("no dot") << O("README") << "readme" << int(MediaIcon::genericFile) << 0xFF1E9AFEu << false;
        // The icon and the viewer are decided separately: bmp has no picture icon, yet it opens in
        // the image viewer.
        QTest::newRow("bmp") << O("photo.bmp") << "bmp" << int(MediaIcon::genericFile) << 0xFF1E9AFEu << true;
        QTest::newRow("no name") << O() << "" << int(MediaIcon::genericFile) << 0xFF1E9AFEu << false;
    }
    void fileIcons() {
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, extension);
        QFETCH(int, icon);
        QFETCH(uint, color);
        QFETCH(bool, imageViewer);
        QCOMPARE(FileKind::extensionOf(name), extension);
        const FileKind kind = FileKind::forExtension(extension);
        QCOMPARE(int(kind.icon), icon);
        QCOMPARE(uint(kind.color), color);
        QCOMPARE(FileKind::opensInImageViewer(extension), imageViewer);
    }

    // A peer's file name never leaves the message's own folder.
    void storedNames_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("stored"); // relative to <documents>/files
        using O = std::optional<QString>;
        QTest::newRow("plain") << O("Report.PDF") << "m-1" << "m-1/Report.PDF";
        QTest::newRow("slash") << O("a/b.txt") << "m-1" << "m-1/b.txt";
        QTest::newRow("climbing") << O("../../.bashrc") << "m-1" << "m-1/.bashrc";
        QTest::newRow("backslash") << O("..\\..\\x.txt") << "m-1" << "m-1/x.txt";
        // A name whose last part is "..", "." or empty cannot name a file, so it is replaced by
        // "file_" and the number passed as the last argument of targetPath, 77 here.
        QTest::newRow("dot dot") << O("..") << "m-1" << "m-1/file_77";
        QTest::newRow("ends in dot dot") << O("a/..") << "m-1" << "m-1/file_77";
        QTest::newRow("dot") << O(".") << "m-1" << "m-1/file_77";
        QTest::newRow("trailing slash") << O("dir/") << "m-1" << "m-1/file_77";
        QTest::newRow("empty") << O("") << "m-1" << "m-1/file_77";
        QTest::newRow("none") << O() << "m-1" << "m-1/file_77";
        QTest::newRow("control characters") << O("a\nb\x01.txt") << "m-1" << "m-1/ab.txt";
        // The id becomes a folder name. Its slash is encoded as %2F rather than treated as a
        // separator, so the id stays a single path component.
        QTest::newRow("id with slash") << O("x.txt") << "../m" << "..%2Fm/x.txt";
        // An id of ".." has no slash to encode but would still climb one level, so a fixed folder
        // name stands in for it.
        QTest::newRow("id dot dot") << O("x.txt") << ".." << "message/x.txt";
    }
    void storedNames() {
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, id);
        QFETCH(QString, stored);
        MessageItem m;
        m.id = id;
        m.fileName = name;
        const QString docs = QStringLiteral("/data/docs");
        const QString path = FileKind::targetPath(docs, m, 77);
        QCOMPARE(path, docs + QStringLiteral("/files/") + stored);
        // cleanPath resolves any ".." left in the path, so this check also catches a path that
        // begins correctly and then climbs out.
        QVERIFY(QDir::cleanPath(path).startsWith(docs + QStringLiteral("/files/")));
        QCOMPARE(QFileInfo(path).fileName().toUtf8().size() <= 255, true);
    }

    void longNamesAreCut() {
        // U+6587 takes three bytes in UTF-8, so a limit of 255 bytes leaves 255 / 3 = 85
        // characters. A limit counted in characters would let 765 bytes through.
        const QString stored = *FileKind::storedName(QString(300, QChar(0x6587)));
        QVERIFY(stored.toUtf8().size() <= 255);
        QCOMPARE(stored.size(), 85);
    }
};

LIRUNE_TEST_MAIN(MediaBubbleFormatsTest)
#include "media_bubble_formats_test.moc"
