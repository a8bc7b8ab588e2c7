#pragma once

#include "core/ui/animation.h"

#include <QWidget>

namespace lirune {

// Holds one of the composer's strips (the reply or edit strip, the pending
// media): opening, closing and every change of the strip's height grow or
// shrink the box over 180 ms with an ease-out-cubic curve. The strip keeps
// its full height and sits at the bottom of the box, so in between its top
// is what is cut off. A closed box hides once it has shrunk.
class ComposerStripBox final : public QWidget {
public:
    static constexpr qint64 kAnimationMs = 180;

    explicit ComposerStripBox(QWidget *content, QWidget *parent = nullptr);

    void setOpen(bool open);
    bool isOpen() const { return _open; }
    // The height the box runs to: the strip's own when open, 0 when closed.
    int targetHeight() const { return _to; }
    QWidget *content() const { return _content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _contentHeight() const;
    void _retarget();
    void _apply();
    void _placeContent();

    QWidget *_content;
    bool _open = false;
    int _from = 0;
    int _to = 0;
    int _height = 0;
    ui::Animator _size;
};

} // namespace lirune
