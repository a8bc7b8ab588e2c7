/*
 * Extends a line edit with a leading icon, an optional eye button that toggles masking, an
 * optional trailing picture and a hint that shrinks to fit. The hint is kept and painted here
 * rather than by the base class: the free area is measured first, then a font size is chosen for
 * it, and painting shortens what still does not fit. Icons are redrawn whenever masking or the
 * palette changes.
 */
#include "features/auth/widgets/auth_text_field.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QAction>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace lirune {

AuthTextField::AuthTextField(LineIcon leading, QWidget *parent) : QLineEdit(parent), _leadingIcon(leading) {
    setFont(theme::appFont(17));
    setMinimumHeight(50);
    // Has to exist before refreshIcons runs, which uses it without a null check; palette changes
    // can also lead there.
    _leading = addAction(QIcon(), QLineEdit::LeadingPosition);
    // The mask is the bullet in every style.
    setStyleSheet(QStringLiteral("QLineEdit{lineedit-password-character:8226;}"));
    refreshIcons();
}

// The hint is not passed on to QLineEdit, whose own painting would otherwise draw a second one at
// full size.
void AuthTextField::setPlaceholderText(const QString &hint) {
    if (_hint == hint) return;
    _hint = hint;
    update();
}

namespace {
constexpr int kSmallestHintPx = 11;
} // namespace

QRectF AuthTextField::placeholderArea() const {
    const QRect cursor = cursorRect();
    double right = width() - 16.0; // the field's own padding
    for (const QToolButton *b : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        // Actions appear as child tool buttons. Only visible ones to the right of the cursor limit
        // the hint, which leaves out the leading icon. In a field 300 wide with a button at x =
        // 268, right drops from 284 to 264; with the cursor at 40, the hint gets 224.
        if (b->isVisible() && b->x() > cursor.center().x()) right = std::min(right, double(b->x()) - 4.0);
    }
    const double left = cursor.center().x();
    return QRectF(left, cursor.top(), std::max(0.0, right - left), cursor.height());
}

QFont AuthTextField::placeholderFont() const {
    QFont f = font();
    const QString hint = placeholderText();
    const double available = placeholderArea().width();
    // pixelSize() is -1 for a font set in points, so the size in use is then taken from QFontInfo.
    const int size = f.pixelSize() > 0 ? f.pixelSize() : int(std::lround(QFontInfo(f).pixelSize()));
    f.setPixelSize(size);
    // Tries one pixel less each time and returns the first size that fits. From 17 the loop
    // measures down to 12; 11 is then returned unmeasured, and paintEvent elides the text if even
    // that is too wide.
    for (int px = size; px > kSmallestHintPx; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(hint) <= available) return f;
    }
    f.setPixelSize(kSmallestHintPx);
    return f;
}

int AuthTextField::placeholderPixelSize() const { return placeholderFont().pixelSize(); }

void AuthTextField::paintEvent(QPaintEvent *event) {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || _composing || placeholderText().isEmpty()) return;
    const QRectF area = placeholderArea();
    const QFont f = placeholderFont();
    QPainter p(this);
    p.setFont(f);
    p.setPen(QColor::fromRgba(theme::kGrey));
    // Below the smallest readable size the end gives way, as a last resort.
    const QString hint = QFontMetricsF(f).elidedText(placeholderText(), Qt::ElideRight, area.width());
    p.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, hint);
}

void AuthTextField::inputMethodEvent(QInputMethodEvent *event) {
    // Text being composed is not yet part of text(), so without this flag the hint would be
    // painted over it.
    _composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void AuthTextField::setPlainInput() {
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

void AuthTextField::setPasswordField(bool password) {
    // The eye is created once and reused on later calls. Passing false unmasks the text but leaves
    // an existing eye in place.
    if (password && !_eye) {
        _eye = addAction(QIcon(), QLineEdit::TrailingPosition);
        _eye->setObjectName(QStringLiteral("eyeAction"));
        connect(_eye, &QAction::triggered, this, [this] { setObscured(!isObscured()); });
    }
    setObscured(password);
}

void AuthTextField::setObscured(bool obscured) {
    setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // Must follow setEchoMode, since the choice of eye icon depends on the new masking state.
    refreshIcons();
}

void AuthTextField::setTrailingPixmap(const QPixmap &pixmap) {
    if (pixmap.isNull()) {
        // The action is hidden rather than removed, so a later pixmap reuses it, and
        // placeholderArea gives its space back to the hint.
        if (_trailing) _trailing->setVisible(false);
        return;
    }
    if (!_trailing) _trailing = addAction(QIcon(), QLineEdit::TrailingPosition);
    _trailing->setIcon(QIcon(pixmap));
    _trailing->setVisible(true);
}

void AuthTextField::refreshIcons() {
    const QColor grey = QColor::fromRgba(theme::kGrey);
    _leading->setIcon(LineIcons::icon(_leadingIcon, 20, grey));
    // The crossed-out eye while the text is masked.
    if (_eye) _eye->setIcon(LineIcons::icon(isObscured() ? LineIcon::eyeOff : LineIcon::eye, 20, grey));
}

void AuthTextField::changeEvent(QEvent *event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void AuthTextField::keyPressEvent(QKeyEvent *event) {
    // Return submits nothing on these pages; it must not reach a default button either.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace lirune
