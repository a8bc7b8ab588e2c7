#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

namespace lirune {

class PayKeypad;
class PinBoxes;

// The six-digit pay password entry of a payment: a header with a close cross
// and the title, the amount, the subtitle, six boxes and the on-screen
// keypad. The sixth digit calls onCompleted once with the six digits as
// typed (leading zeros kept); the cross calls onCancel. It checks nothing.
class PayPasswordInput final : public QWidget {
public:
    PayPasswordInput(QString title, QString subtitle, QString amount, QWidget *parent = nullptr);

    std::function<void(const QString &digits)> onCompleted;
    std::function<void()> onCancel;

    // A key of the keypad: "0".."9" or "delete".
    void _onKeyPressed(const QString &key);
    int typedCount() const { return int(_password.size()); }

    PayKeypad *keypad() const { return _keypad; }
    PinBoxes *boxes() const { return _boxes; }
    QWidget *closeButton() const { return _close; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _password; // never longer than six digits; goes with the widget
    PinBoxes *_boxes = nullptr;
    PayKeypad *_keypad = nullptr;
    QWidget *_close = nullptr;
};

} // namespace lirune
