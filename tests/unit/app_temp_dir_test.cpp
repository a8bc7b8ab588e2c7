/*
 * Checks the application's private folder for temporary files: how names are reserved, which paths
 * may be deleted, how long an owned file counts as in use, and what the start-up sweep takes away.
 * The tests work on real files, which touch creates with a chosen age, and remove what they place
 * outside the folder.
 */
#include "core/utils/app_temp_dir.h"
#include "core/utils/app_temporary_file.h"
#include "test_main.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace lirune;

namespace {
// Creates a one-byte file whose modification time lies ageMs in the past, and returns its path so
// that calls can be nested in declarations.
QString touch(const QString &path, qint64 ageMs) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    // The byte must reach the file before its time is set. Left in the buffer, it would be written
    // on close and move the modification time back to now.
    f.flush();
    f.setFileTime(QDateTime::currentDateTimeUtc().addMSecs(-ageMs), QFileDevice::FileModificationTime);
    f.close();
    return path;
}
} // namespace

class AppTempDirTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reservedNamesArePrivateAndDistinct() {
        const QString dir = appTemporaryDirectory();
        QCOMPARE(dir, QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp"));
        // Masks the folder's permissions with the bits that must be absent; the result has to be
        // empty.
        QCOMPARE(QFile::permissions(dir) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        const QString a = reserveAppTemporaryFile(QStringLiteral("cropped_avatar_"), QStringLiteral(".jpg"));
        const QString b = reserveAppTemporaryFile(QStringLiteral("cropped_avatar_"), QStringLiteral(".jpg"));
        // Both calls use the same prefix and suffix in quick succession, so the names must differ
        // even when the clock has hardly moved.
        QVERIFY(a != b);
        QVERIFY(QFileInfo(a).fileName().contains(QRegularExpression(QStringLiteral("^cropped_avatar_\\d{13}\\.jpg$"))));
        QVERIFY(isInAppTemporaryDirectory(a));
        QFile::remove(a);
        QFile::remove(b);
    }

    // Only files of the folder are removed, never a picture elsewhere.
    void removeTouchesOnlyTheFolder() {
        const QString inside = reserveAppTemporaryFile(QStringLiteral("compressed_"), QStringLiteral(".jpg"));
        const QString outside = touch(QDir::temp().filePath(QStringLiteral("lirune_user_photo.jpg")), 0);
        // The text of this path starts with the folder's own path, but ".." leads out of it.
        // Comparing prefixes without resolving the path would delete the file.
        const QString sneaky = appTemporaryDirectory() + QStringLiteral("/../lirune_sneaky.jpg");
        touch(sneaky, 0);
        removeAppTemporaryFile(inside);
        removeAppTemporaryFile(outside);
        removeAppTemporaryFile(sneaky);
        QVERIFY(!QFile::exists(inside));
        QVERIFY(QFile::exists(outside));
        QVERIFY(QFile::exists(sneaky));
        QFile::remove(outside);
        QFile::remove(sneaky);
    }

    // An owned file counts as in use (emptying the cache keeps it) for as
    // long as it is held, whoever holds it after a move; then it is gone.
    void ownedFileIsInUseWhileHeld() {
        const QString path = touch(appTemporaryDirectory() + QStringLiteral("/camera_1.jpg"), 0);
        // Leases are looked up by cleaned absolute path, so the test builds its key in that form.
        const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // Declared outside the block so that it survives the object it is moved from. The
        // destruction of the emptied holder must neither end the lease nor delete the file.
        AppTemporaryFile moved;
        {
            AppTemporaryFile held(path);
            QVERIFY(TempFileLease::pathsInUse().contains(key));
            moved = std::move(held);
        }
        QVERIFY(TempFileLease::pathsInUse().contains(key));
        QVERIFY(QFile::exists(path));
        moved.reset();
        QVERIFY(!TempFileLease::pathsInUse().contains(key));
        QVERIFY(!QFile::exists(path));
    }

    void startupSweepRemovesFilesOlderThanADay() {
        const QString dir = appTemporaryDirectory();
        // One minute past the age limit, while the second file is one minute short of it. The
        // margin keeps the time the test itself takes from changing the outcome.
        const QString old = touch(dir + QStringLiteral("/voice_1.m4a"), kAppTemporaryFileMaxAgeMs + 60000);
        const QString fresh = touch(dir + QStringLiteral("/voice_2.m4a"), kAppTemporaryFileMaxAgeMs - 60000);
        // The count covers the whole folder, so the test relies on no other file there being past
        // the limit.
        QCOMPARE(sweepAppTemporaryDirectory(), 1);
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(fresh));
    }
};

LIRUNE_TEST_MAIN(AppTempDirTest)
#include "app_temp_dir_test.moc"
