#include "desktop_file_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace lirune::linux_platform {

bool DesktopFileOpener::openFile(QString path) {
    if (!QFileInfo(path).isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopFileOpener::showInFolder(QString path) {
    const QFileInfo info(path);
    if (!info.exists()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool DesktopFileOpener::openWebUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return QDesktopServices::openUrl(url);
}

} // namespace lirune::linux_platform
