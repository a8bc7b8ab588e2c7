#pragma once

#include "core/platform/window_control.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace lirune::linux_platform {

// The main window through Qt: geometry, state and the window system's events
// (move, resize, close, maximise, full screen). Positions are read and set
// only where the window system allows it (X11, not Wayland).
class QtWindowControl final : public QObject, public platform::WindowControl {
public:
    explicit QtWindowControl(QWidget *window);
    ~QtWindowControl() override;

    void prepare(const platform::WindowOptions &options) override;
    bool canPlaceWindows() const override;
    QList<QRect> screenAreas() const override;
    void setPosition(const QPoint &topLeft) override;
    void maximize() override;
    void show() override;
    void focus() override;
    void hide() override;
    void close() override;
    QRect bounds() const override;
    bool isMaximized() const override;
    bool isVisible() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _window;
};

} // namespace lirune::linux_platform
