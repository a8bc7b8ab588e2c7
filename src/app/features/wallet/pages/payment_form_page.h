#pragma once

#include "core/async/shared_future.h"
#include "features/wallet/models/money.h"

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QColor;
class QVBoxLayout;

namespace lirune {

class AppContainer;
class PaymentSubmitButton;
class WalletNotifier;

// Pushes the wallet page `make` builds with the current container onto the
// navigator of `context`; answers nothing at once without either.
SharedFuture<QVariant> pushWalletPage(QWidget *context, const std::function<QWidget *(AppContainer &)> &make);

// What the pay-from-the-wallet pages (transfer, red packet) share: the wallet
// loaded when first shown, the grey page background, the amount typed on the
// keypad sheet, the form body (card over the submit button) and closing once
// with a result.
class PaymentFormPage : public QWidget {
public:
    explicit PaymentFormPage(std::shared_ptr<WalletNotifier> wallet, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // The form's state changed: the page shows it again.
    virtual void refresh() = 0;
    // Asks for the amount on the keypad sheet; a typed amount replaces it.
    void askAmount(const QString &title, const QColor &color);
    // The card, the submit button below it and the free space under both.
    static void addFormBody(QVBoxLayout *column, QWidget *card, PaymentSubmitButton *button);
    Money balance() const;
    // Pops the page with `result` while it is the top page, once.
    void close(const QVariant &result = {});

    std::shared_ptr<WalletNotifier> _wallet;
    QString _amountText;

private:
    bool _started = false;
    bool _closing = false;
};

} // namespace lirune
