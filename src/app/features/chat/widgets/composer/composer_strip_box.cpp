#include "features/chat/widgets/composer/composer_strip_box.h"

#include <QEvent>
#include <cmath>

namespace lirune {

ComposerStripBox::ComposerStripBox(QWidget *content, QWidget *parent) : QWidget(parent), _content(content) {
    setObjectName(QStringLiteral("composerStripBox"));
    _content->setParent(this);
    _content->show();
    _size.setDuration(kAnimationMs);
    _size.setCurves(ui::curves::easeOutCubic);
    _size.onTick([this] {
        _height = int(std::lround(_from + (_to - _from) * _size.curved()));
        _apply();
    });
    _size.onFinished([this](bool) {
        if (!_open) hide();
    });
    setFixedHeight(0);
    hide();
}

void ComposerStripBox::setOpen(bool open) {
    _open = open;
    _retarget();
}

int ComposerStripBox::_contentHeight() const {
    const int w = width();
    if (_content->hasHeightForWidth() && w > 0) return _content->heightForWidth(w);
    return std::max(_content->sizeHint().height(), _content->minimumSizeHint().height());
}

void ComposerStripBox::_retarget() {
    const int target = _open ? _contentHeight() : 0;
    if (_open) show();
    if (target == _to && (_size.isRunning() || _height == target)) {
        _placeContent();
        return;
    }
    _from = _height;
    _to = target;
    if (_from == _to) {
        _size.stop();
        _apply();
        if (!_open) hide();
        return;
    }
    _size.forward(0);
}

void ComposerStripBox::_apply() {
    setFixedHeight(_height);
    _placeContent();
}

void ComposerStripBox::_placeContent() {
    // Anchored at the bottom: the strip's full height, its bottom on the box's.
    const int h = _open ? _contentHeight() : std::max(_height, _content->height());
    _content->setGeometry(0, _height - h, width(), h);
}

QSize ComposerStripBox::sizeHint() const { return {_content->sizeHint().width(), _height}; }

bool ComposerStripBox::event(QEvent *event) {
    // The strip's size hint changed (a strip was swapped in, a picture came).
    if (event->type() == QEvent::LayoutRequest) _retarget();
    return QWidget::event(event);
}

void ComposerStripBox::resizeEvent(QResizeEvent *) { _placeContent(); }

} // namespace lirune
