#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

class QWidget;

namespace lirune {

class WalletNotifier;

// For a payment page whose wallet has no pay password yet: asks "未设置支付密码"
// with `message`; on "去设置" opens the set-pay-password page (first time) and,
// once it closes, reloads the wallet so the new flag is seen. Does nothing
// more once `page` has left its navigator.
QCoro::Task<void> promptSetPayPassword(QWidget *page, QString message, std::shared_ptr<WalletNotifier> wallet);

// Whether `page` is still on its navigator's stack.
bool paymentPageShown(const QWidget *page);

} // namespace lirune
