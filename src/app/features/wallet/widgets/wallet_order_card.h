#pragma once

#include "features/wallet/utils/wallet_orders.h"

#include <QWidget>
#include <functional>

namespace lirune {

// One recharge order on the wallet page: the state's icon on a tinted tile,
// the method and amount over the state's line, and the status chip. It can
// be dragged toward the leading edge only; past 30 % of its width it is
// dismissed (onDismiss), else it springs back. A red band with "删除" shows
// behind it while dragged.
class WalletOrderCard final : public QWidget {
public:
    static constexpr double kDismissFraction = 0.3;

    explicit WalletOrderCard(WalletOrders::Card card, QWidget *parent = nullptr);
    const WalletOrders::Card &card() const { return _card; }
    int offset() const { return _offset; }
    std::function<void(const QString &id)> onDismiss;

    QSize sizeHint() const override { return {320, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    WalletOrders::Card _card;
    std::optional<int> _pressX;
    int _offset = 0; // never positive: the card moves toward the leading edge
};

} // namespace lirune
