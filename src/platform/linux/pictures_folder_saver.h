#pragma once

#include "core/platform/photo_saver.h"

namespace lirune::linux_platform {

// Saves pictures into the user's XDG Pictures folder under a new name
// ("Lirune_<ms>.<ext>", never replacing a file there); the folder can be
// given for tests.
class PicturesFolderSaver final : public platform::PhotoSaver {
public:
    explicit PicturesFolderSaver(QString folder = QString()) : _folder(std::move(folder)) {}
    QCoro::Task<bool> saveImage(QString file) override;

private:
    QString _folder;
};

} // namespace lirune::linux_platform
