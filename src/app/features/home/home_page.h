#pragma once

#include <QWidget>

namespace lirune {

// SCAFFOLDING: the signed-in home. The desktop home (navigation rail,
// sidebar, content pane, side panels) replaces this stand-in; until then it
// shows which branch location the shell stands for.
class HomePage final : public QWidget {
public:
    explicit HomePage(const QString &branchLocation, QWidget *parent = nullptr);
    QString branchLocation() const { return _branch; }

private:
    QString _branch;
};

} // namespace lirune
