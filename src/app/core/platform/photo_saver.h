#pragma once

#include "core/platform/platform_plugin.h"

#include <QCoroTask>

namespace lirune::platform {

// Saves pictures and videos where the desktop keeps the user's photos and videos.
class PhotoSaver : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "photo_saver";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::PhotoSave; }

    // Saves a copy of the picture file; false when it was refused or failed.
    virtual QCoro::Task<bool> saveImage(QString file) = 0;
    // Whether the app may add videos (asking the user where the desktop asks).
    virtual bool requestVideoAccess() { return true; }
    // Saves a copy of the video file; false when it was refused or failed.
    virtual QCoro::Task<bool> saveVideo(QString file) = 0;
};

} // namespace lirune::platform
