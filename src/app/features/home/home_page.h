#pragma once

#include <QWidget>

namespace lirune {

class HomeDesktopPage;

// The page of the signed-in shell: whichever branch location the router
// stands at, it shows the desktop home.
class HomePage final : public QWidget {
public:
    explicit HomePage(const QString &branchLocation, QWidget *parent = nullptr);
    QString branchLocation() const { return _branch; }
    // Absent only without a running application (no provider container).
    HomeDesktopPage *desktop() const { return _desktop; }

private:
    QString _branch;
    HomeDesktopPage *_desktop = nullptr;
};

} // namespace lirune
