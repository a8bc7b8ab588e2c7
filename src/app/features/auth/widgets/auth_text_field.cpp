#include "features/auth/widgets/auth_text_field.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>

namespace lirune {

AuthTextField::AuthTextField(LineIcon leading, QWidget *parent) : QLineEdit(parent), _leadingIcon(leading) {
    setFont(theme::appFont(17));
    setMinimumHeight(50);
    _leading = addAction(QIcon(), QLineEdit::LeadingPosition);
    // The mask is the bullet in every style.
    setStyleSheet(QStringLiteral("QLineEdit{lineedit-password-character:8226;}"));
    refreshIcons();
}

void AuthTextField::setPlainInput() {
    setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

void AuthTextField::setPasswordField(bool password) {
    if (password && !_eye) {
        _eye = addAction(QIcon(), QLineEdit::TrailingPosition);
        _eye->setObjectName(QStringLiteral("eyeAction"));
        connect(_eye, &QAction::triggered, this, [this] { setObscured(!isObscured()); });
    }
    setObscured(password);
}

void AuthTextField::setObscured(bool obscured) {
    setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    refreshIcons();
}

void AuthTextField::setTrailingPixmap(const QPixmap &pixmap) {
    if (pixmap.isNull()) {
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
