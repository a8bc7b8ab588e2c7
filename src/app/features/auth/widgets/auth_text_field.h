#pragma once

#include "shared/widgets/line_icons.h"

#include <QLineEdit>

class QAction;

namespace lirune {

// A filled text field of the signed-out pages: an icon in front, and for
// passwords an eye button behind that shows or masks the text ("•").
// Return does not submit anything. The placeholder is drawn whole: a hint
// wider than the field is set in a smaller type until it fits, never cut.
class AuthTextField final : public QLineEdit {
public:
    AuthTextField(LineIcon leading, QWidget *parent = nullptr);

    // Masked text with the eye button behind it.
    void setPasswordField(bool password);
    bool isObscured() const { return echoMode() == QLineEdit::Password; }
    void setObscured(bool obscured);
    QAction *eyeAction() const { return _eye; }
    // A picture behind the text (status of a check); a null pixmap hides it.
    void setTrailingPixmap(const QPixmap &pixmap);
    QAction *trailingAction() const { return _trailing; }
    // Autocorrection, suggestions and input learning off.
    void setPlainInput();

    // The hint shown while the field is empty. This field draws it itself
    // (QLineEdit would cut a long one off with "…"), so these stand in for
    // QLineEdit's own placeholder, which stays empty.
    void setPlaceholderText(const QString &hint);
    QString placeholderText() const { return _hint; }
    // The size in pixels the placeholder is drawn at in the field's current width.
    int placeholderPixelSize() const;

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshIcons();
    // Where the text starts and how wide it may run (left of trailing buttons).
    QRectF placeholderArea() const;
    QFont placeholderFont() const;

    LineIcon _leadingIcon;
    QAction *_leading = nullptr;
    QAction *_eye = nullptr;
    QAction *_trailing = nullptr;
    QString _hint;
    bool _composing = false; // an input method is composing text
};

} // namespace lirune
