#pragma once

#include <QPointF>
#include <QWidget>
#include <memory>

namespace lirune {

namespace ui {
class Animator;
}

// What the full-window paged picture viewers share: the page shown, the
// wheel's zoom with the pan it allows, the press a drag is made of, and the
// fade in on opening and out on closing, after which the viewer goes away.
// Escape closes it; the arrow keys turn the page.
class PagedViewer : public QWidget {
public:
    ~PagedViewer() override;

    double zoom() const { return _zoom; }
    // Fades out and goes away; input passes through it meanwhile.
    void close();
    bool isClosing() const { return _closing; }

protected:
    struct Limits {
        qint64 fadeMs;
        double minZoom, maxZoom;
    };
    struct Press {
        QPointF start;
        QPointF last;
        bool moved = false;
        bool panning = false;
        bool pinched = false; // two fingers joined in: neither a tap nor a drag
    };

    PagedViewer(QWidget *host, Limits limits, int current);

    // The page `step` pages away from the current one, for the arrow keys.
    virtual void turnPage(int step) = 0;
    // Called once as closing starts.
    virtual void aboutToClose() {}
    // Called when the opening fade has run its course.
    virtual void openingDone() {}

    // The zoom, kept within the limits; back at 1 the pan is dropped.
    void applyZoom(double zoom);
    // Makes `index` the current page, unzoomed when it changes; whether it did.
    bool makeCurrent(int index);
    double fadeOpacity() const;
    // The opening or closing transition's raw progress, 0 (gone) … 1 (shown).
    double transitionValue() const;

    void keyPressEvent(QKeyEvent *event) override;

    int _current = 0;
    double _zoom = 1;
    QPointF _pan;
    std::unique_ptr<Press> _press;

private:
    Limits _limits;
    bool _closing = false;
    std::unique_ptr<ui::Animator> _fade;
};

} // namespace lirune
