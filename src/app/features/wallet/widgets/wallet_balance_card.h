#pragma once

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace lirune {

class IconButton;
class ProgressRing;

// The accent card on top of the wallet page: "账户余额" with the eye that
// masks the amount, the amount (or a spinner during the first load), and
// the three actions "充值", "提现" and "账单".
class WalletBalanceCard final : public QWidget {
public:
    explicit WalletBalanceCard(QWidget *parent = nullptr);

    // `amountText` is "¥12.34"; `loadingFirst` shows the spinner instead.
    void setAmount(const QString &amountText, bool loadingFirst);
    bool balanceVisible() const { return _visible; }
    QString shownAmount() const;
    bool spinnerShown() const;

    QAbstractButton *eyeButton() const;
    QAbstractButton *action(const QString &label) const; // "充值", "提现", "账单"

    std::function<void()> onRecharge, onWithdraw, onTransactions;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    bool _visible = true;
    bool _loadingFirst = false;
    QString _amount;
    IconButton *_eye;
    QLabel *_amountLabel;
    ProgressRing *_spinner;
};

} // namespace lirune
