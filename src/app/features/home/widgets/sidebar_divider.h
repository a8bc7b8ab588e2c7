#pragma once

#include <QWidget>
#include <functional>

namespace lirune {

// The 1 px line between the sidebar and the content pane, dragged to resize
// the sidebar. The widget is a few pixels wide so that the line is easy to
// grab; it paints only the line in its middle column and shows the
// column-resize pointer.
class SidebarDivider final : public QWidget {
public:
    static constexpr int kGrab = 3; // pixels either side of the line that take the pointer

    explicit SidebarDivider(QWidget *parent = nullptr);
    // Places the widget so that its line is at x (parent coordinates).
    void placeLine(int x, int height);
    int lineX() const { return x() + kGrab; }

    // Horizontal movement of a drag, in pixels, as it happens.
    std::function<void(double dx)> onDragUpdate;
    // The drag ended (button released).
    std::function<void()> onDragEnd;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool _dragging = false;
    double _lastX = 0;
};

} // namespace lirune
