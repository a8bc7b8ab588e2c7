/*
 * Fills itself edge to edge with the desktop home when an application container exists; without
 * one the page stays empty and desktop() returns null.
 */
#include "features/home/home_page.h"

#include "core/di/app_container.h"
#include "features/home/pages/home_desktop_page.h"

#include <QVBoxLayout>

namespace lirune {

HomePage::HomePage(const QString &branchLocation, QWidget *parent) : QWidget(parent), _branch(branchLocation) {
    setObjectName(QStringLiteral("homePage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (AppContainer *c = AppContainer::current()) {
        _desktop = new HomeDesktopPage(*c, this);
        col->addWidget(_desktop);
    }
}

} // namespace lirune
