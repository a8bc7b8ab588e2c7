#pragma once

#include "core/async/shared_future.h"

#include <QColor>
#include <QVariant>
#include <QWidget>

class QAbstractButton;

namespace lirune {

class PayKeypad;

// The bottom sheet where a red packet's or a transfer's amount is typed: a
// header ("取消", the title, "确定"), the amount with a caret, and a decimal
// keypad. It edits its own copy of the text; only "确定" hands it back.
class AmountKeypadSheet final : public QWidget {
public:
    AmountKeypadSheet(QString title, QColor accent, QString text, QWidget *parent = nullptr);

    // Opens the sheet over the window of `context`, starting from `text`.
    // Answers the working text (a QString, possibly empty) on "确定", an
    // invalid QVariant when cancelled or dismissed.
    static SharedFuture<QVariant> open(QWidget *context, const QString &title, QColor accent, const QString &text);

    void onKeyPressed(const QString &key);
    const QString &text() const { return _text; }

    PayKeypad *keypad() const { return _keypad; }
    QAbstractButton *confirmButton() const { return _confirm; }
    QAbstractButton *cancelButton() const { return _cancel; }

private:
    class Display;
    QString _text;
    QColor _accent;
    Display *_display = nullptr;
    PayKeypad *_keypad = nullptr;
    QAbstractButton *_confirm = nullptr;
    QAbstractButton *_cancel = nullptr;
};

} // namespace lirune
