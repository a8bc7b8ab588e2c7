#include "app_entry.h"

#include "core/log/log.h"

#include <QMainWindow>
#include <QWidget>

lirune::platform::PlatformRegistry *liruneAppPluginRegistry() { return &lirune::platform::PlatformRegistry::instance(); }

int liruneAppStart(QMainWindow *window) {
    lirune::log::installHandler();
    // Root view: installing the content keeps the window's first frame.
    const QRect frame = window->geometry();
    auto *root = new QWidget(window);
    root->setObjectName(QStringLiteral("rootView"));
    window->setCentralWidget(root);
    window->setGeometry(frame);
    LOG_LINE("App", QStringLiteral("Started with %1 platform plug-ins")
                        .arg(lirune::platform::PlatformRegistry::instance().plugins().size()));
    return 0;
}
