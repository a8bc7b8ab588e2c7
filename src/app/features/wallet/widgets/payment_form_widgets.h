#pragma once

#include "shared/widgets/avatar_painter.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;

namespace lirune {

class AvatarWidget;
class IconButton;
class ProgressRing;

// Pieces shared by the red-packet and the transfer page.

// The coloured bar on top: a white back arrow and the centred title.
class PaymentHeaderBar final : public QWidget {
public:
    PaymentHeaderBar(QColor color, const QString &title, QWidget *parent = nullptr);
    QAbstractButton *backButton() const;
    QString title() const;
    void setTitle(const QString &title);
    std::function<void()> onBack;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    IconButton *_back;
    QLabel *_title;
};

// The coloured band below it: the payee's avatar, a small label above the
// payee's name, and the balance pill at the right.
class PaymentPayeeBand final : public QWidget {
public:
    PaymentPayeeBand(QColor color, const AvatarSpec &avatar, const QString &label, const QString &name,
                     QWidget *parent = nullptr);
    void setBalanceText(const QString &text); // "余额 ¥12.34"
    QString balanceText() const;
    void setLabel(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    QLabel *_label;
    QLabel *_balance;
};

// The amount row of the form card: "¥" in the accent colour and the amount
// in large digits, or a grey "0.00" while the text is empty. Clicking it
// opens the keypad.
class PaymentAmountRow final : public QAbstractButton {
public:
    PaymentAmountRow(QColor accent, QWidget *parent = nullptr);
    void setAmountText(const QString &text);
    const QString &amountText() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _accent;
    QString _text;
};

// The full-width button at the bottom: a glyph and a label, or a small white
// spinner while the payment runs.
class PaymentSubmitButton final : public QAbstractButton {
public:
    enum class Glyph { gift, send };
    PaymentSubmitButton(QColor color, Glyph glyph, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    Glyph _glyph;
    bool _busy = false;
    ProgressRing *_spinner;
};

} // namespace lirune
