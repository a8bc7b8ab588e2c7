#pragma once

#include "core/async/lifetime.h"
#include "features/wallet/models/money.h"
#include "features/wallet/models/wallet_methods.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace lirune {

class PaymentHeaderBar;
class ProgressRing;
class UploadService;
class WalletNotifier;
class WalletService;

// Tops up the wallet. With recharge methods from the server the user picks
// one, sees its payment details, may add a proof screenshot and a remark,
// and files an order for review; without any the amount is credited at once.
class RechargePage final : public QWidget {
public:
    static inline const QList<int> kPresetAmounts{10, 50, 100, 200, 500, 1000};

    RechargePage(std::shared_ptr<WalletNotifier> wallet, std::shared_ptr<WalletService> service,
                 std::shared_ptr<UploadService> upload, QWidget *parent = nullptr);
    ~RechargePage() override;

    // With the container's wallet state and services.
    static RechargePage *create();

    QCoro::Task<void> _loadData();
    QCoro::Task<void> _submit();
    QCoro::Task<void> _pickProofImage();
    void _showMethodPicker();
    void _selectPreset(int index);
    void _selectMethod(const RechargeMethod &method);

    // The preset when one is chosen, else the typed amount (0 when it does not read).
    Money _amount() const;
    bool isLoading() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    const QList<RechargeMethod> &methods() const { return _methods; }
    const std::optional<RechargeMethod> &selectedMethod() const { return _selectedMethod; }
    const std::optional<QString> &proofImageUrl() const { return _proofImageUrl; }
    QString notice() const { return _rechargeNotice; }
    int selectedPresetIndex() const { return _selectedPresetIndex; }
    QLineEdit *amountField() const { return _amountField; }
    QLineEdit *remarkField() const { return _remarkField; }
    QPushButton *submitButton() const { return _submitButton; }
    QAbstractButton *proofTile() const { return _proofTile; }
    QList<QPushButton *> presetChips() const { return _chips; }
    PaymentHeaderBar *header() const { return _header; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void refreshAmount();
    void msg(const QString &text);
    void closePage();
    void showSuccess();
    QWidget *paymentInfo(const RechargeMethod &method, QWidget *parent);

    std::shared_ptr<WalletNotifier> _wallet;
    std::shared_ptr<WalletService> _service;
    std::shared_ptr<UploadService> _upload;
    int _selectedPresetIndex = -1;
    bool _loading = true;
    bool _submitting = false;
    bool _uploading = false;
    QList<RechargeMethod> _methods;
    std::optional<RechargeMethod> _selectedMethod;
    QString _rechargeNotice;
    std::optional<QString> _proofImageUrl;
    Lifetime _lifetime;

    PaymentHeaderBar *_header = nullptr;
    ProgressRing *_spinner = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_body = nullptr;
    QLineEdit *_amountField = nullptr;
    QLineEdit *_remarkField = nullptr;
    QPushButton *_submitButton = nullptr;
    QAbstractButton *_proofTile = nullptr;
    QList<QPushButton *> _chips;
    QWidget *_balanceLine = nullptr;
};

} // namespace lirune
