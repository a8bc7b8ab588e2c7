#include "features/wallet/pages/payment_form_page.h"

#include "core/di/app_container.h"
#include "core/theme/app_theme.h"
#include "core/ui/navigator.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/widgets/amount_keypad_sheet.h"
#include "features/wallet/widgets/payment_form_widgets.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

PaymentFormPage::PaymentFormPage(std::shared_ptr<WalletNotifier> wallet, QWidget *parent)
    : QWidget(parent), _wallet(std::move(wallet)) {}

SharedFuture<QVariant> pushWalletPage(QWidget *context, const std::function<QWidget *(AppContainer &)> &make) {
    ui::Navigator *nav = ui::Navigator::of(context);
    AppContainer *c = AppContainer::current();
    if (!nav || !c) {
        Completer<QVariant> none;
        none.complete(QVariant());
        return none.future();
    }
    return nav->push(make(*c), ui::PageKind::slide);
}

void PaymentFormPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (_started || !_wallet) return;
    _started = true;
    (void)_wallet->loadWallet();
}

void PaymentFormPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::isDark() ? QColor(Qt::black) : QColor(0xFFF5F5F5));
}

void PaymentFormPage::askAmount(const QString &title, const QColor &color) {
    QPointer<PaymentFormPage> self(this);
    AmountKeypadSheet::open(this, title, color, _amountText).then([self](const QVariant &v) {
        if (!self || v.typeId() != QMetaType::QString) return;
        self->_amountText = v.toString();
        self->refresh();
    });
}

void PaymentFormPage::addFormBody(QVBoxLayout *column, QWidget *card, PaymentSubmitButton *button) {
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(24);
    body->addWidget(card);
    body->addWidget(button);
    body->addStretch(1);
    column->addLayout(body, 1);
}

Money PaymentFormPage::balance() const {
    const auto &wallet = _wallet ? _wallet->state().wallet : std::nullopt;
    return wallet ? wallet->balance : Money{};
}

void PaymentFormPage::close(const QVariant &result) {
    if (_closing) return;
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav || nav->topPage() != this) return;
    _closing = true;
    nav->pop(result);
}

} // namespace lirune
