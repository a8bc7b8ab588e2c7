#include "app_loader.h"
#include "core/constants/app_identity.h"
#include "main_window.h"
#include "register_plugins.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>
#include <sys/stat.h>

using namespace lirune;

namespace {

int fail(const QString &message) {
    std::fprintf(stderr, "Lirune: %s\n", message.toLocal8Bit().constData());
    // Tell the user in a window too, where there is a screen to show it on.
    const QString platformName = QGuiApplication::platformName();
    if (platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal")) {
        QMessageBox::critical(nullptr, QString::fromLatin1(identity::kApplicationName), message);
    }
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    // Everything the client writes (database, caches, settings, downloads)
    // is for this user alone.
    ::umask(S_IRWXG | S_IRWXO);
    QApplication::setApplicationName(QString::fromLatin1(identity::kApplicationName));
    QApplication::setOrganizationName(QString());
    QApplication::setDesktopFileName(QString::fromLatin1(identity::kApplicationId));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // Folders an older version left open to others are closed too.
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation, QStandardPaths::AppConfigLocation}) {
        const QString dir = QStandardPaths::writableLocation(location);
        if (!dir.isEmpty() && QFileInfo(dir).isDir())
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    shell::AppLoader loader;
    if (const QString error = loader.load(); !error.isEmpty()) return fail(error);

    int exitCode = 0;
    {
        // App's window service gives the window its saved size and place and shows it.
        shell::MainWindow window;
        linux_platform::registerGeneratedPlugins(*loader.registry(), &window);
        if (const int rc = loader.start(&window); rc != 0) {
            return fail(QStringLiteral("The application could not start (code %1).").arg(rc));
        }
        exitCode = app.exec();
    }
    // The window and its views are gone: App writes what they left queued and
    // closes its database while every static object still exists.
    loader.finish();
    return exitCode;
}
