#pragma once

#include "core/platform/file_opener.h"

#include <QDBusConnection>

namespace lirune::linux_platform {

// Opens files and folders through the desktop's URL handlers (xdg-open and
// the portal behind QDesktopServices). A file is shown in the file manager
// over org.freedesktop.FileManager1 (ShowItems, which selects it); when no
// file manager answers there, its folder is opened instead.
class DesktopFileOpener final : public platform::FileOpener {
public:
    static constexpr int kShowItemsTimeoutMs = 5000;

    // busName: a connection made with QDBusConnection::connectToBus; empty
    // for the session bus.
    explicit DesktopFileOpener(QString busName = {});

    bool openFile(QString path) override;
    // True when the request went out (the bus call, or the folder opened at
    // once without a bus); a refused call falls back to the folder later.
    bool showInFolder(QString path) override;
    bool openWebUrl(const QUrl &url) override;

private:
    QDBusConnection bus() const;
    QString _busName;
};

} // namespace lirune::linux_platform
