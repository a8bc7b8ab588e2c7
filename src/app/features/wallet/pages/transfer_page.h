#pragma once

#include "core/async/lifetime.h"
#include "core/async/shared_future.h"
#include "features/wallet/models/money.h"
#include "features/wallet/pages/payment_form_page.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class QLineEdit;

namespace lirune {

class PaymentAmountRow;
class PaymentHeaderBar;
class PaymentPayeeBand;
class PaymentSubmitButton;
class WalletNotifier;

// Sends money from the wallet to one user, with an optional remark, behind
// the pay password. Closes with the server's TransferInfo (in the QVariant)
// after a successful transfer, with nothing otherwise.
class TransferPage final : public PaymentFormPage {
public:
    static constexpr int kRemarkMaxLength = 50;

    TransferPage(QString receiverId, QString name, std::optional<QString> avatar,
                 std::shared_ptr<WalletNotifier> wallet, QWidget *parent = nullptr);
    ~TransferPage() override;

    static SharedFuture<QVariant> open(QWidget *context, QString receiverId, QString name,
                                       std::optional<QString> avatar);

    QCoro::Task<void> _transfer();
    void _showAmountInput();

    Money amount() const;
    bool isTransferring() const { return _isTransferring; }

    PaymentHeaderBar *header() const { return _header; }
    PaymentPayeeBand *band() const { return _band; }
    PaymentAmountRow *amountRow() const { return _amountRow; }
    QLineEdit *remarkField() const { return _remarkField; }
    PaymentSubmitButton *transferButton() const { return _button; }

private:
    void refresh() override;

    QString _receiverId;
    QString _name;
    std::optional<QString> _avatar;
    bool _isTransferring = false;
    Lifetime _lifetime;

    PaymentHeaderBar *_header = nullptr;
    PaymentPayeeBand *_band = nullptr;
    PaymentAmountRow *_amountRow = nullptr;
    QLineEdit *_remarkField = nullptr;
    PaymentSubmitButton *_button = nullptr;
};

} // namespace lirune
