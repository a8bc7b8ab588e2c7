#pragma once

#include "core/platform/photo_saver.h"

namespace lirune::linux_platform {

// Saves pictures into the user's XDG Pictures folder and videos into the
// Videos folder under a new name ("Lirune_<ms>.<ext>", never replacing a
// file there); the folders can be given for tests.
class PicturesFolderSaver final : public platform::PhotoSaver {
public:
    explicit PicturesFolderSaver(QString folder = QString(), QString videoFolder = QString())
        : _folder(std::move(folder)), _videoFolder(std::move(videoFolder)) {}
    QCoro::Task<bool> saveImage(QString file) override;
    QCoro::Task<bool> saveVideo(QString file) override;

private:
    QString _folder;
    QString _videoFolder;
};

} // namespace lirune::linux_platform
