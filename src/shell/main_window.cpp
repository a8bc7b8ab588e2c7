#include "main_window.h"

#include "core/constants/app_identity.h"

#include <QGuiApplication>
#include <QScreen>

namespace lirune::shell {

MainWindow::MainWindow() {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QString::fromLatin1(identity::kApplicationName));
    QRect frame(0, 0, kFirstWidth, kFirstHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) frame.moveCenter(screen->availableGeometry().center());
    setGeometry(frame);
}

} // namespace lirune::shell
