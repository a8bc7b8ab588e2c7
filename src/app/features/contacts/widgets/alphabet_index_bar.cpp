/*
 * Draws a column of letters and turns mouse presses on it into callbacks. A press only records its
 * position; the movement after it decides between a tap and a drag. Painting and hit testing both
 * start from columnTop(), so a letter is hit where it is drawn. The callbacks are optional and are
 * checked before each call.
 */
#include "features/contacts/widgets/alphabet_index_bar.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {

AlphabetIndexBar::AlphabetIndexBar(QWidget *parent) : QWidget(parent) {
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AlphabetIndexBar::setLetters(QStringList letters) {
    if (letters == _letters) return;
    _letters = std::move(letters);
    // A highlighted letter that is no longer in the list would never be drawn, so it is dropped.
    if (_active && !_letters.contains(*_active)) _active.reset();
    update();
}

// Centres the column, or starts it at the padding when it does not fit. 26 letters take 416 px: a
// height of 600 gives 4 + (592 - 416) / 2 = 92, a height of 400 gives 4.
int AlphabetIndexBar::columnTop() const {
    const int column = int(_letters.size()) * kCell;
    return kPadding + std::max(0, (height() - 2 * kPadding - column) / 2);
}

std::optional<QString> AlphabetIndexBar::letterAt(int y) const {
    const int offset = y - columnTop();
    // Tested before the division, which rounds towards zero: -5 / 16 would be 0 and hit the first
    // letter.
    if (offset < 0) return std::nullopt;
    const int index = offset / kCell;
    if (index >= _letters.size()) return std::nullopt;
    return _letters[index];
}

QPoint AlphabetIndexBar::cellCentre(int index) const {
    return QPoint(width() / 2, columnTop() + index * kCell + kCell / 2);
}

void AlphabetIndexBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &t = theme::AppTheme::active();
    p.setFont(theme::appFont(10, QFont::DemiBold));
    const int top = columnTop();
    const int left = (width() - kCell) / 2;
    for (int i = 0; i < _letters.size(); ++i) {
        const QRect cell(left, top + i * kCell, kCell, kCell);
        const bool active = _active && *_active == _letters[i];
        if (active) {
            p.setPen(Qt::NoPen);
            p.setBrush(t.colors.primary);
            p.drawEllipse(cell);
            p.setPen(Qt::white);
        } else {
            p.setPen(QColor::fromRgba(theme::kGrey));
        }
        p.drawText(cell, Qt::AlignCenter, _letters[i]);
    }
}

void AlphabetIndexBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    _pressY = int(event->position().y());
    _dragging = false;
    event->accept();
}

void AlphabetIndexBar::mouseMoveEvent(QMouseEvent *event) {
    if (!_pressY) return;
    const int y = int(event->position().y());
    if (!_dragging) {
        if (std::abs(y - *_pressY) < kDragSlop) return;
        _dragging = true;
        // A hide still pending from an earlier tap would take away the letter of this drag.
        _hide.cancel();
        // The letter under the press comes first, so it is selected even if the pointer has
        // already left its cell.
        handleDrag(*_pressY);
    }
    handleDrag(y);
}

void AlphabetIndexBar::mouseReleaseEvent(QMouseEvent *event) {
    if (!_pressY || event->button() != Qt::LeftButton) return;
    const int pressY = *_pressY;
    _pressY.reset();
    if (_dragging) {
        _dragging = false;
        _active.reset();
        update();
        if (onLetterHidden) onLetterHidden();
        return;
    }
    // A tap uses the press position and leaves _active unset, so no letter is highlighted.
    const auto letter = letterAt(pressY);
    if (!letter) return;
    if (onLetterSelected) onLetterSelected(*letter);
    if (onLetterShown) onLetterShown(*letter);
    _hide = scheduler().singleShot(kTapHideMs, [this] {
        if (onLetterHidden) onLetterHidden();
    });
}

void AlphabetIndexBar::handleDrag(int y) {
    const auto letter = letterAt(y);
    // Outside the letters the last one stays active, and moving within a cell does not call back
    // again.
    if (!letter || letter == _active) return;
    _active = letter;
    update();
    if (onLetterSelected) onLetterSelected(*letter);
    if (onLetterShown) onLetterShown(*letter);
}

} // namespace lirune
