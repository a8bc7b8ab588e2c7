#include "pictures_folder_saver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

namespace lirune::linux_platform {

QCoro::Task<bool> PicturesFolderSaver::saveImage(QString file) {
    QString folder = _folder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) co_return false;
    // Only pictures go there, named by what they are.
    QByteArray format = QImageReader::imageFormat(file);
    if (format.isEmpty()) co_return false;
    if (format == "jpeg") format = "jpg";
    const QString base = QStringLiteral("Lirune_%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString target = QDir(folder).filePath(base + QLatin1Char('.') + QString::fromLatin1(format));
    for (int i = 1; QFileInfo::exists(target); ++i)
        target = QDir(folder).filePath(QStringLiteral("%1_%2.%3").arg(base).arg(i).arg(QString::fromLatin1(format)));
    if (!QFile::copy(file, target)) co_return false;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    co_return true;
}

QCoro::Task<bool> PicturesFolderSaver::saveVideo(QString file) {
    QString folder = _videoFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(file).isFile()) co_return false;
    QString ext = QFileInfo(file).suffix().toLower();
    static const QStringList known{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                   QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("avi")};
    if (!known.contains(ext)) ext = QStringLiteral("mp4");
    const QString base = QStringLiteral("Lirune_%1").arg(QDateTime::currentMSecsSinceEpoch());
    QString target = QDir(folder).filePath(base + QLatin1Char('.') + ext);
    for (int i = 1; QFileInfo::exists(target); ++i)
        target = QDir(folder).filePath(QStringLiteral("%1_%2.%3").arg(base).arg(i).arg(ext));
    if (!QFile::copy(file, target)) co_return false;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    co_return true;
}

} // namespace lirune::linux_platform
