#include "pictures_folder_saver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <utility>

namespace lirune::linux_platform {

namespace {
// The client keeps its own files private (umask 077); what it saves into the
// user's own folders gets the modes any other program would give them there.
constexpr auto kSavedFolderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                  QFileDevice::ExeOther;
constexpr auto kSavedFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Creates the folder and any missing parents, each one 0755; folders that
// were already there keep their modes.
bool makeSavedPicturesFolder(const QString &folder) {
    QStringList missing;
    for (QString dir = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(dir);
         dir = QFileInfo(dir).path()) {
        missing.prepend(dir);
        if (QFileInfo(dir).path() == dir) break;
    }
    for (const QString &dir : std::as_const(missing)) {
        if (!QDir().mkdir(dir) && !QFileInfo(dir).isDir()) return false;
        QFile::setPermissions(dir, kSavedFolderMode);
    }
    return QFileInfo(folder).isDir();
}

// Copies the file under its new name with an ordinary file's modes.
bool copySavedPictureFile(const QString &file, const QString &target) {
    if (!QFile::copy(file, target)) return false;
    QFile::setPermissions(target, kSavedFileMode);
    return true;
}
} // namespace

QCoro::Task<bool> PicturesFolderSaver::saveImage(QString file) {
    QString folder = _folder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !makeSavedPicturesFolder(folder)) co_return false;
    // Only pictures go there, named by what they are.
    QByteArray format = QImageReader::imageFormat(file);
    if (format.isEmpty()) co_return false;
    if (format == "jpeg") format = "jpg";
    const QString base = QStringLiteral("Lirune_%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString target = QDir(folder).filePath(base + QLatin1Char('.') + QString::fromLatin1(format));
    for (int i = 1; QFileInfo::exists(target); ++i)
        target = QDir(folder).filePath(QStringLiteral("%1_%2.%3").arg(base).arg(i).arg(QString::fromLatin1(format)));
    co_return copySavedPictureFile(file, target);
}

QCoro::Task<bool> PicturesFolderSaver::saveVideo(QString file) {
    QString folder = _videoFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QFileInfo(file).isFile() || !makeSavedPicturesFolder(folder)) co_return false;
    QString ext = QFileInfo(file).suffix().toLower();
    static const QStringList known{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                   QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("avi")};
    if (!known.contains(ext)) ext = QStringLiteral("mp4");
    const QString base = QStringLiteral("Lirune_%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString target = QDir(folder).filePath(base + QLatin1Char('.') + ext);
    for (int i = 1; QFileInfo::exists(target); ++i)
        target = QDir(folder).filePath(QStringLiteral("%1_%2.%3").arg(base).arg(i).arg(ext));
    co_return copySavedPictureFile(file, target);
}

} // namespace lirune::linux_platform
