#include "desktop_file_opener.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace lirune::linux_platform {

DesktopFileOpener::DesktopFileOpener(QString busName) : _busName(std::move(busName)) {}

QDBusConnection DesktopFileOpener::bus() const {
    return _busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(_busName);
}

bool DesktopFileOpener::openFile(QString path) {
    if (!QFileInfo(path).isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopFileOpener::showInFolder(QString path) {
    const QFileInfo info(path);
    if (!info.exists()) return false;
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    QDBusConnection connection = bus();
    if (!connection.isConnected()) return QDesktopServices::openUrl(folder);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, kShowItemsTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher *w) {
        // No file manager on the bus (or it refused): the folder itself.
        if (w->isError()) QDesktopServices::openUrl(folder);
        w->deleteLater();
    });
    return true;
}

bool DesktopFileOpener::openWebUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return QDesktopServices::openUrl(url);
}

} // namespace lirune::linux_platform
