// Measuring the application's folders, formatting sizes, and emptying the
// temporary folder.
#include "features/settings/utils/storage_usage.h"
#include "test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

using namespace lirune;
namespace su = lirune::storage_usage;

namespace {
// Creates the missing parent folders, then reports success only if the file opened and took all
// the bytes. The file is closed when f goes out of scope, which flushes its buffer, so the size on
// disk is final when the caller goes on to measure.
bool writeBytes(const QString &path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'x')) == size;
}
} // namespace

// The folder tests work on real files, each in its own QTemporaryDir, which is deleted with its
// contents when the test ends, even after a failed check. The folders to be measured or cleared
// lie beside others under the same root, so a function that strays outside its folder is noticed.
// formatSize and classify work on values alone and use tables.
class StorageUsageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows sit on both sides of each change of unit, where a wrong comparison would show.
    void formatSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        // The unit is chosen from the bytes before rounding: 1048575 / 1024 is 1023.999, which one
        // decimal turns into 1024.0 while the unit stays KB.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("2^30 - 1") << qint64((1LL << 30) - 1) << "1024.0 MB";
        // Gigabytes have two decimals, the smaller units one.
        QTest::newRow("2^30") << qint64(1LL << 30) << "1.00 GB";
    }
    void formatSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(su::formatSize(bytes), text);
    }

    void classify_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::newRow("JPG") << "/d/PHOTO.JPG" << int(su::FileKind::image);
        QTest::newRow("webp") << "/d/a.webp" << int(su::FileKind::image);
        QTest::newRow("MKV") << "/d/Film.MKV" << int(su::FileKind::video);
        QTest::newRow("mov") << "/d/clip.mov" << int(su::FileKind::video);
        // Only the last suffix counts, so an unfinished picture is an ordinary file.
        QTest::newRow("jpg.tmp") << "/d/a.jpg.tmp" << int(su::FileKind::file);
        QTest::newRow("heic") << "/d/a.heic" << int(su::FileKind::file);
        QTest::newRow("database") << "/d/lirune.db" << int(su::FileKind::file);
        // The suffix is taken from the file's own name, not from a folder on the way to it.
        QTest::newRow("folder named jpg") << "/d/x.jpg/readme" << int(su::FileKind::file);
    }
    void classify() {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(su::classify(path)), kind);
    }

    // Documents split by kind (nested folders walked, links not counted),
    // the cache folders as one sum; missing folders count 0.
    void measure() {
        QTemporaryDir root;
        const QString docs = root.filePath(QStringLiteral("documents"));
        const QString tmp = root.filePath(QStringLiteral("tmp"));
        QVERIFY(writeBytes(docs + QStringLiteral("/a/IMG.JPG"), 100));
        QVERIFY(writeBytes(docs + QStringLiteral("/b/c/movie.mkv"), 2000));
        QVERIFY(writeBytes(docs + QStringLiteral("/x.jpg.tmp"), 30));
        QVERIFY(writeBytes(docs + QStringLiteral("/lirune.db"), 4));
        QVERIFY(writeBytes(tmp + QStringLiteral("/voice.m4a"), 500));
        QVERIFY(writeBytes(root.filePath(QStringLiteral("avatarCache/1.png")), 70));
        QVERIFY(writeBytes(root.filePath(QStringLiteral("outside/big.bin")), 9999));
        // QFile::link does not create folders, so the links come after the files that brought
        // their parent folders into being. If this one were followed, fileBytes would grow by
        // 9999.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("outside")), docs + QStringLiteral("/link")));
        // The same trap for the cache sum, this time a link straight to a file.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("outside/big.bin")), tmp + QStringLiteral("/big.jpg")));
        const su::StorageInfo s = su::measure(docs, {tmp, root.filePath(QStringLiteral("avatarCache"))});
        QCOMPARE(s.imageBytes, qint64(100));
        QCOMPARE(s.videoBytes, qint64(2000));
        // 30 for x.jpg.tmp and 4 for lirune.db.
        QCOMPARE(s.fileBytes, qint64(34));
        // 100 + 2000 + 34: the documents alone. The 570 bytes of cache (500 + 70) are reported
        // separately and not added.
        QCOMPARE(s.totalBytes, qint64(2134));
        QCOMPARE(s.cacheBytes, qint64(570));
        QCOMPARE(su::measure(root.filePath(QStringLiteral("none")), {root.filePath(QStringLiteral("none2"))}),
                 su::StorageInfo{});
    }

    // Clearing empties the temporary folder only: files and nested folders
    // go, links stay (and what they point to is untouched), the documents
    // folder and anything outside are left alone.
    void clearFolder() {
        QTemporaryDir root;
        const QString docs = root.filePath(QStringLiteral("documents"));
        const QString tmp = root.filePath(QStringLiteral("tmp"));
        const QString outside = root.filePath(QStringLiteral("outside"));
        QVERIFY(writeBytes(docs + QStringLiteral("/saved.pdf"), 10));
        QVERIFY(writeBytes(tmp + QStringLiteral("/a.jpg"), 10));
        // A dot file is hidden on Unix and is missed by a directory listing that does not ask for
        // hidden entries.
        QVERIFY(writeBytes(tmp + QStringLiteral("/.hidden"), 10));
        QVERIFY(writeBytes(tmp + QStringLiteral("/chat_image_cache_v1/x/y.png"), 10));
        QVERIFY(writeBytes(outside + QStringLiteral("/keep.txt"), 10));
        QVERIFY(QFile::link(outside, tmp + QStringLiteral("/dirlink")));
        QVERIFY(QFile::link(outside + QStringLiteral("/keep.txt"), tmp + QStringLiteral("/filelink")));
        su::clearFolder(tmp);
        // Hidden and System are asked for so that nothing left behind escapes the check: without
        // them a remaining dot file or a broken link would not be listed.
        QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        // Also shows that the folder itself is kept, since a removed one would give an empty list.
        QCOMPARE(left, (QStringList{QStringLiteral("dirlink"), QStringLiteral("filelink")}));
        QVERIFY(QFile::exists(outside + QStringLiteral("/keep.txt")));
        QVERIFY(QFile::exists(docs + QStringLiteral("/saved.pdf")));
        // The two links are still there but add nothing to the size.
        QCOMPARE(su::folderSize(tmp), qint64(0));
        // A missing folder is nothing to clear.
        su::clearFolder(root.filePath(QStringLiteral("missing")));
        // Clearing must not create the folder either.
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("missing"))));
    }

    // What is in use stays: a leased file, a leased folder with all it holds,
    // the folders around them and downloads still on their way (".part");
    // everything else beside them goes.
    void clearFolderKeepsFilesInUse() {
        QTemporaryDir root;
        // Cleaned so that it has no trailing slash: the names cut off with mid() below then keep
        // their leading "/", as the expected list has them.
        const QString tmp = QDir::cleanPath(root.filePath(QStringLiteral("tmp")));
        for (const char *name : {"/compressed_1.jpg", "/uploading.jpg", "/voice_9.m4a.part", "/media_ab/copy.jpg",
                                 "/media_ab/more/copy2.jpg", "/media_cd/old.jpg", "/nested/in_use.m4a",
                                 "/nested/gone.m4a"})
            QVERIFY(writeBytes(tmp + QLatin1String(name), 10));
        // The three kept paths cover a file at the top, a whole folder, and a file inside a folder
        // that is not itself kept: /nested has to stay for in_use.m4a while gone.m4a beside it
        // goes. The ".part" file is not in the list and stays because of its suffix.
        su::clearFolder(tmp, {tmp + QStringLiteral("/uploading.jpg"), tmp + QStringLiteral("/media_ab"),
                              tmp + QStringLiteral("/nested/in_use.m4a")});
        QStringList left;
        QDirIterator it(tmp, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) left << it.next().mid(tmp.size());
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("/media_ab/copy.jpg"), QStringLiteral("/media_ab/more/copy2.jpg"),
                                    QStringLiteral("/nested/in_use.m4a"), QStringLiteral("/uploading.jpg"),
                                    QStringLiteral("/voice_9.m4a.part")}));
        // The walk above lists files only, so an emptied folder left behind would not show there.
        QVERIFY(!QFileInfo::exists(tmp + QStringLiteral("/media_cd")));
    }
};

LIRUNE_TEST_MAIN(StorageUsageTest)
#include "storage_usage_test.moc"
