#pragma once

#include "core/async/lifetime.h"
#include "core/async/shared_future.h"

#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QLabel;

namespace lirune {

class PaymentHeaderBar;
class Preferences;
class WalletBalanceCard;
class WalletNotifier;
class WalletOrders;
class WalletService;
namespace ui {
class PullGestureFilter;
class PullToRefresh;
}

// The wallet's home: the balance (maskable), the money actions, the
// operators' notice, the latest recharge orders (swiped away for good), the
// pay-password state and the about dialog. Embedded in the desktop panel it
// draws no title bar. Pull down to refresh the account.
class WalletPage final : public QWidget {
public:
    WalletPage(bool isDesktop, std::shared_ptr<WalletNotifier> wallet, std::shared_ptr<WalletService> service,
               Preferences *prefs, QWidget *parent = nullptr);
    ~WalletPage() override;

    // With the container's wallet state, service and the application's store.
    static WalletPage *create(bool isDesktop);

    QCoro::Task<void> _loadSettings();
    QCoro::Task<void> _loadDismissedThenOrders();
    void _dismissOrder(const QString &orderId);
    void _showAboutDialog();

    WalletBalanceCard *balanceCard() const { return _balance; }
    PaymentHeaderBar *header() const { return _header; }
    QString notice() const { return _notice; }
    // The ids of the order cards shown, top to bottom.
    QStringList shownOrderIds() const;
    QString payPasswordStatus() const;
    QWidget *payPasswordTile() const { return _payTile; }
    QWidget *aboutTile() const { return _aboutTile; }
    ui::PullToRefresh *pull() const { return _pull.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void rebuildNotice();
    void rebuildOrders();

    bool _isDesktop;
    std::shared_ptr<WalletNotifier> _wallet;
    std::shared_ptr<WalletService> _service;
    std::unique_ptr<WalletOrders> _orders;
    QString _notice;
    bool _started = false;
    Lifetime _lifetime;

    PaymentHeaderBar *_header = nullptr;
    QScrollArea *_scroll = nullptr;
    WalletBalanceCard *_balance = nullptr;
    QWidget *_noticeCard = nullptr;
    QLabel *_noticeText = nullptr;
    QVBoxLayout *_orderColumn = nullptr;
    QWidget *_payTile = nullptr;
    QLabel *_payStatus = nullptr;
    QWidget *_aboutTile = nullptr;
    QWidget *_pullIndicator = nullptr;
    std::unique_ptr<ui::PullToRefresh> _pull;
    std::unique_ptr<ui::PullGestureFilter> _pullGestures;
};

} // namespace lirune
