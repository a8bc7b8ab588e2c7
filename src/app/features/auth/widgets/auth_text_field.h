#pragma once

#include "shared/widgets/line_icons.h"

#include <QLineEdit>

class QAction;

namespace lirune {

// A filled text field of the signed-out pages: an icon in front, and for
// passwords an eye button behind that shows or masks the text ("•").
// Return does not submit anything.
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

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshIcons();

    LineIcon _leadingIcon;
    QAction *_leading = nullptr;
    QAction *_eye = nullptr;
    QAction *_trailing = nullptr;
};

} // namespace lirune
