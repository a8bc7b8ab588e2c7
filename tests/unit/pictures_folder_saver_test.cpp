#include "pictures_folder_saver.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace lirune;

namespace {
constexpr auto kOrdinaryFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther;
constexpr auto kOrdinaryFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr auto kPrivateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Qt reports the user bits twice (owner and user); only the owner, group and
// other bits are compared.
QFileDevice::Permissions savedModes(const QString &path) {
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
} // namespace

class PicturesFolderSaverTest : public QObject {
    Q_OBJECT
    mode_t _userMask = 0;

private Q_SLOTS:
    // The client runs with umask 077 so that its own data stays private.
    void init() { _userMask = ::umask(S_IRWXG | S_IRWXO); }
    void cleanup() { ::umask(_userMask); }

    void savedFilesGetOrdinaryModes_data() {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("picture, folders made") << false << false;
        QTest::newRow("video, folders made") << true << false;
        QTest::newRow("picture, private folder kept") << false << true;
    }

    // What the user saves into Pictures or Videos is readable like any other
    // file there; folders the saver makes are ordinary folders, and a folder
    // the user made private stays private.
    void savedFilesGetOrdinaryModes() {
        QFETCH(bool, video);
        QFETCH(bool, folderExists);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QFile::setPermissions(home.path(), kOrdinaryFolder));
        const QString parent = home.filePath(QStringLiteral("media"));
        const QString folder = parent + QStringLiteral("/Saved");
        if (folderExists) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, kPrivateFolder));
        }

        // The source is a private file in the client's own cache.
        const QString source = home.filePath(video ? QStringLiteral("clip.mp4") : QStringLiteral("photo.png"));
        if (video) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not really a video");
        } else {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(source, "PNG"));
        }
        QCOMPARE(savedModes(source), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        linux_platform::PicturesFolderSaver saver(folder, folder);
        QVERIFY(QCoro::waitFor(video ? saver.saveVideo(source) : saver.saveImage(source)));

        const QStringList saved = QDir(folder).entryList(QDir::Files);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(savedModes(QDir(folder).filePath(saved.first())), kOrdinaryFile);
        QCOMPARE(savedModes(folder), folderExists ? kPrivateFolder : kOrdinaryFolder);
        if (!folderExists) QCOMPARE(savedModes(parent), kOrdinaryFolder);
    }
};

LIRUNE_TEST_MAIN(PicturesFolderSaverTest)
#include "pictures_folder_saver_test.moc"
