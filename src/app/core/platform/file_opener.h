#pragma once

#include "core/platform/platform_plugin.h"

#include <QUrl>

namespace lirune::platform {

// Hands local files to the desktop: opened with the user's default
// application, or shown in the file manager.
class FileOpener : public PlatformPlugin {
public:
    static constexpr const char *kInterface = "file_opener";
    const char *interfaceName() const override { return kInterface; }
    PluginKind kind() const override { return PluginKind::UrlLauncher; }

    // False when no application takes the file.
    virtual bool openFile(QString path) = 0;
    // Opens the folder that holds the file; false when that fails.
    virtual bool showInFolder(QString path) = 0;
    // Opens a web address in the desktop's browser; false when that fails.
    virtual bool openWebUrl(const QUrl &url) = 0;
};

} // namespace lirune::platform
