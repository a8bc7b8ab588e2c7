/*
 * Exercises the temporary-file folder on the real disk: where it lies and who may read it, which
 * paths count as its own, and what removal and the age sweep delete. Helper files hold one byte
 * and get a modification time in the past. The tests share one folder, so a file that one leaves
 * behind is still there for the next.
 */
#include "core/utils/temp_files.h"
#include "test_main.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace lirune;

namespace {
QString touch(const QString &path, qint64 ageMs) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.flush();
    // The byte is flushed first: a buffered write reaching the disk after this call would set the
    // modification time back to now.
    f.setFileTime(QDateTime::currentDateTimeUtc().addMSecs(-ageMs), QFileDevice::FileModificationTime);
    f.close();
    return path;
}
} // namespace

class TempFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderIsPrivateAndUnderTheCache() {
        const QString dir = TempFiles::directory();
        QCOMPARE(dir, QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp"));
        QCOMPARE(QFile::permissions(dir) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        const QString path = TempFiles::newPath(QStringLiteral("cropped_avatar_"), QStringLiteral(".jpg"));
        QVERIFY(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral("^cropped_avatar_\\d{13}\\.jpg$"))));
        QVERIFY(TempFiles::isTempFile(path));
        QVERIFY(!TempFiles::isTempFile(QStringLiteral("/tmp/cropped_avatar_1.jpg")));
        // This path starts with the folder's own name but climbs out through "..", so a plain
        // prefix comparison would accept it.
        QVERIFY(!TempFiles::isTempFile(dir + QStringLiteral("/../outside.jpg")));
    }

    // Only files of the folder are removed, never a file elsewhere.
    void removeTouchesOnlyTheFolder() {
        const QString inside = touch(TempFiles::newPath(QStringLiteral("compressed_"), QStringLiteral(".jpg")), 0);
        const QString outside = touch(QDir::temp().filePath(QStringLiteral("lirune_user_photo.jpg")), 0);
        TempFiles::remove(inside);
        TempFiles::remove(outside);
        QVERIFY(!QFile::exists(inside));
        QVERIFY(QFile::exists(outside));
        QFile::remove(outside);
    }

    void startupSweepRemovesFilesOlderThanADay() {
        const QString dir = TempFiles::directory();
        // The two files lie one minute either side of the age limit, which leaves room for the
        // time the test itself takes.
        const QString old = touch(dir + QStringLiteral("/voice_1.m4a"), TempFiles::kStaleAgeMs + 60000);
        const QString fresh = touch(dir + QStringLiteral("/voice_2.m4a"), TempFiles::kStaleAgeMs - 60000);
        QCOMPARE(TempFiles::sweepStale(), 1);
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(fresh));
    }
};

LIRUNE_TEST_MAIN(TempFilesTest)
#include "temp_files_test.moc"
