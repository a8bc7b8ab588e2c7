#pragma once

#include "core/platform/file_opener.h"

namespace lirune::linux_platform {

// Opens files and folders through the desktop's URL handlers (xdg-open and
// the portal behind QDesktopServices).
class DesktopFileOpener final : public platform::FileOpener {
public:
    bool openFile(QString path) override;
    bool showInFolder(QString path) override;
    bool openWebUrl(const QUrl &url) override;
};

} // namespace lirune::linux_platform
