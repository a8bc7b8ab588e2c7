#pragma once

#include "core/async/lifetime.h"
#include "features/wallet/models/money.h"
#include "features/wallet/utils/withdraw_method_config.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace lirune {

class PaymentHeaderBar;
class WalletNotifier;
class WalletService;

// Pays money out of the wallet through one of the server's withdraw methods:
// the amount within the method's limits, the method's own form, then the pay
// password, verified first and sent again with the request.
class WithdrawPage final : public QWidget {
public:
    WithdrawPage(std::shared_ptr<WalletNotifier> wallet, std::shared_ptr<WalletService> service,
                 QWidget *parent = nullptr);
    ~WithdrawPage() override;

    static WithdrawPage *create();

    QCoro::Task<void> _loadMethodsFromServer();
    void _selectMethod(const WithdrawMethodConfig &method);
    void _showMethodPicker();
    bool _canSubmit() const;
    QCoro::Task<void> _submit();

    Money _amount() const;
    const QList<WithdrawMethodConfig> &methods() const { return _methods; }
    const std::optional<WithdrawMethodConfig> &selectedMethod() const { return _selectedMethod; }
    bool isSubmitting() const { return _isSubmitting; }
    QLineEdit *amountField() const { return _amountField; }
    QPushButton *submitButton() const { return _submitButton; }
    // The text control of a field (select fields hold their choice in it too).
    QLineEdit *fieldEdit(const QString &key) const { return _fieldControllers.value(key); }
    void chooseOption(const QString &key, const QString &option);
    QString limitsText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildForm();
    void refresh();
    bool validateForm();
    void msg(const QString &text);
    void closePage();
    void showSuccess();
    QHash<QString, QString> fieldTexts() const;

    std::shared_ptr<WalletNotifier> _wallet;
    std::shared_ptr<WalletService> _service;
    QList<WithdrawMethodConfig> _methods;
    std::optional<WithdrawMethodConfig> _selectedMethod;
    QHash<QString, QLineEdit *> _fieldControllers;
    QHash<QString, QString> _fieldValues;
    QHash<QString, QLabel *> _fieldErrors;
    bool _isSubmitting = false;
    Lifetime _lifetime;

    PaymentHeaderBar *_header = nullptr;
    QLabel *_balance = nullptr;
    QLineEdit *_amountField = nullptr;
    QLabel *_limits = nullptr;
    QWidget *_methodTile = nullptr;
    QWidget *_form = nullptr;
    QVBoxLayout *_formColumn = nullptr;
    QPushButton *_submitButton = nullptr;
    QLabel *_footnote = nullptr;
    QPointer<QLabel> _formHeading; // the heading above the method's fields
};

} // namespace lirune
