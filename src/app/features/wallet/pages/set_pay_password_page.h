#pragma once

#include "core/async/shared_future.h"
#include "core/ui/animation.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace lirune {

class PageTopBar;
class PayKeypad;
class PinBoxes;
class ProgressRing;
class WalletNotifier;

// Sets the six-digit pay password for the first time (type it, then confirm
// it) or changes it (prove the old one first). Reaches the server only
// through the wallet state; the digits are never shown and never kept beyond
// the page. Closes itself after a success, with a floating message.
class SetPayPasswordPage final : public QWidget {
public:
    SetPayPasswordPage(bool hasPayPassword, std::shared_ptr<WalletNotifier> wallet, QWidget *parent = nullptr);
    ~SetPayPasswordPage() override;

    // Pushes the page on the navigator of `context`, with the container's wallet state.
    static SharedFuture<QVariant> open(QWidget *context, bool hasPayPassword);

    void _onKeyPressed(const QString &key);
    QString _title() const;
    QString _subtitle() const;

    int step() const { return _step; }
    bool isBusy() const { return _busy; }
    std::optional<QString> error() const; // in the language of the moment
    PinBoxes *boxes() const { return _boxes; }
    PayKeypad *keypad() const { return _keypad; }
    QWidget *backButton() const;
    // Width of each bar of the step indicator, in flow order.
    QList<int> stepBarWidths() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString &_currentPassword();
    QCoro::Task<void> _verifyOldPassword();
    QCoro::Task<void> _confirmAndSubmit();
    void _showError(const QString &key);
    void setBusy(bool busy);
    void refresh();
    void closePage();

    bool _hasPayPassword;
    std::shared_ptr<WalletNotifier> _wallet;
    int _step;
    QString _oldPassword;
    QString _newPassword;
    QString _confirmPassword;
    std::optional<QString> _error; // the key of the error text
    bool _busy = false;
    bool _closing = false;
    ui::Animator _shakeController;

    PageTopBar *_bar = nullptr;
    QWidget *_icon = nullptr;
    QLabel *_titleLabel = nullptr;
    QLabel *_subtitleLabel = nullptr;
    PinBoxes *_boxes = nullptr;
    ProgressRing *_spinner = nullptr;
    QLabel *_errorLabel = nullptr;
    QWidget *_steps = nullptr;
    PayKeypad *_keypad = nullptr;
};

} // namespace lirune
