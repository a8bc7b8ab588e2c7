#pragma once

#include "core/async/lifetime.h"
#include "core/async/listeners.h"
#include "core/async/shared_future.h"
#include "features/wallet/models/money.h"
#include "features/wallet/pages/payment_form_page.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lirune {

class PaymentAmountRow;
class PaymentHeaderBar;
class PaymentPayeeBand;
class PaymentSubmitButton;
class WalletNotifier;

// Composes a red packet for a chat and pays it from the wallet behind the pay
// password. A private chat sends one normal share; a group chooses the share
// count and lucky (preselected) or normal shares. The amount is always the
// whole sum. Closes with the server's RedPacketInfo (in the QVariant) after a
// successful send, with nothing otherwise.
class SendRedPacketPage final : public PaymentFormPage {
public:
    SendRedPacketPage(QString chatId, QString name, std::optional<QString> avatar, bool isGroup,
                      std::shared_ptr<WalletNotifier> wallet, QWidget *parent = nullptr);
    ~SendRedPacketPage() override;

    // Pushes the page on the navigator of `context` with the container's wallet state.
    static SharedFuture<QVariant> open(QWidget *context, QString chatId, QString name, std::optional<QString> avatar,
                                       bool isGroup);

    QCoro::Task<void> _sendRedPacket();
    void _showAmountInput();

    Money amount() const;
    qint64 count() const;
    bool isLucky() const { return _isLucky; }
    bool isSending() const { return _isSending; }

    PaymentHeaderBar *header() const { return _header; }
    PaymentPayeeBand *band() const { return _band; }
    PaymentAmountRow *amountRow() const { return _amountRow; }
    QLineEdit *countField() const { return _countField; }
    QLineEdit *greetingField() const { return _greetingField; }
    QPushButton *luckyChip() const { return _luckyChip; }
    QPushButton *normalChip() const { return _normalChip; }
    PaymentSubmitButton *sendButton() const { return _send; }

private:
    void refresh() override;
    void setKind(bool lucky);
    void showMessage(const QString &text);

    QString _chatId;
    QString _name;
    std::optional<QString> _avatar;
    bool _isGroup;
    bool _isLucky = true;
    bool _isSending = false;
    Lifetime _lifetime;

    PaymentHeaderBar *_header = nullptr;
    PaymentPayeeBand *_band = nullptr;
    PaymentAmountRow *_amountRow = nullptr;
    QLineEdit *_countField = nullptr;
    QLineEdit *_greetingField = nullptr;
    QPushButton *_luckyChip = nullptr;
    QPushButton *_normalChip = nullptr;
    PaymentSubmitButton *_send = nullptr;
};

} // namespace lirune
