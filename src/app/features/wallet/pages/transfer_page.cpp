#include "features/wallet/pages/transfer_page.h"

#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
#include "core/di/app_container.h"
#include "core/theme/app_theme.h"
#include "core/ui/message_bar.h"
#include "core/ui/navigator.h"
#include "features/wallet/providers/wallet_notifier.h"
#include "features/wallet/providers/wallet_provider.h"
#include "features/wallet/utils/amount_text.h"
#include "features/wallet/utils/pay_password_prompt.h"
#include "features/wallet/widgets/amount_keypad_sheet.h"
#include "features/wallet/widgets/pay_password_dialog.h"
#include "features/wallet/widgets/payment_form_widgets.h"
#include "features/wallet/widgets/wallet_form_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace lirune {

TransferPage::TransferPage(QString receiverId, QString name, std::optional<QString> avatar,
                           std::shared_ptr<WalletNotifier> wallet, QWidget *parent)
    : PaymentFormPage(std::move(wallet), parent), _receiverId(std::move(receiverId)), _name(std::move(name)),
      _avatar(std::move(avatar)) {
    setObjectName(QStringLiteral("transferPage"));
    const QColor blue = QColor::fromRgba(theme::kAccent);
    auto *texts = new i18n::LiveTexts(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _header = new PaymentHeaderBar(blue, QString(), this);
    texts->bindTo(_header, QStringLiteral("wallet_transfer"), &PaymentHeaderBar::setTitle);
    _header->onBack = [this] { close(); };
    col->addWidget(_header);
    AvatarSpec spec;
    spec.name = _name;
    spec.imageUrl = _avatar.value_or(QString());
    spec.colorId = _receiverId;
    _band = new PaymentPayeeBand(blue, spec, QString(), _name, this);
    texts->bindTo(_band, QStringLiteral("wallet_transfer_to"), &PaymentPayeeBand::setLabel);
    col->addWidget(_band);

    auto *card = new WalletFormCard(this);
    texts->bindTo(card->addCaption(QString()), QStringLiteral("wallet_transfer_amount"), &QLabel::setText);
    _amountRow = new PaymentAmountRow(blue, card);
    connect(_amountRow, &QAbstractButton::clicked, this, [this] { _showAmountInput(); });
    card->addRow(_amountRow);
    card->addDivider();
    _remarkField = new QLineEdit(card);
    _remarkField->setObjectName(QStringLiteral("remarkField"));
    texts->bindTo(_remarkField, QStringLiteral("wallet_transfer_remark_hint"), &QLineEdit::setPlaceholderText);
    _remarkField->setMaxLength(kRemarkMaxLength);
    _remarkField->setFrame(false);
    card->addTile(LineIcon::chatBubble, QString(), _remarkField);

    _button = new PaymentSubmitButton(blue, PaymentSubmitButton::Glyph::send, this);
    connect(_button, &QAbstractButton::clicked, this, [this] { (void)_transfer(); });
    addFormBody(col, card, _button);

    if (_wallet) connect(_wallet.get(), &WalletNotifier::stateChanged, this, [this] { refresh(); });
    texts->onChange([this] { refresh(); });
    refresh();
}

TransferPage::~TransferPage() = default;

SharedFuture<QVariant> TransferPage::open(QWidget *context, QString receiverId, QString name,
                                          std::optional<QString> avatar) {
    return pushWalletPage(context, [&](AppContainer &c) -> QWidget * {
        return new TransferPage(std::move(receiverId), std::move(name), std::move(avatar), c.read(walletProvider));
    });
}

Money TransferPage::amount() const { return AmountText::parse(_amountText); }

void TransferPage::refresh() {
    const i18n::AppLocalizations l = i18n::currentTexts();
    _band->setBalanceText(l.get(u"wallet_balance_amount").arg(balance().yuanText()));
    _amountRow->setAmountText(_amountText);
    const Money a = amount();
    _button->setEnabled(!_isTransferring && a.cents > 0);
    _button->setBusy(_isTransferring);
    _button->setText(a.cents > 0 ? l.get(u"wallet_transfer_amount_button").arg(a.yuanText()) : l.get(u"wallet_transfer"));
}

void TransferPage::_showAmountInput() { askAmount(i18n::currentTexts().get(u"wallet_transfer_amount"), QColor::fromRgba(theme::kAccent)); }

QCoro::Task<void> TransferPage::_transfer() {
    if (_isTransferring || !_wallet) co_return;
    const Money a = amount();
    if (a.cents <= 0) {
        ui::MessageBar::show(this, i18n::currentTexts().get(u"wallet_enter_valid_amount"));
        co_return;
    }
    const auto &wallet = _wallet->state().wallet;
    if ((wallet ? wallet->balance : Money{}) < a) {
        ui::MessageBar::show(this, i18n::currentTexts().get(u"wallet_insufficient_balance"));
        co_return;
    }
    const Lifetime::Guard alive = _lifetime.guard();
    QPointer<TransferPage> self(this);
    if (wallet && !wallet->hasPayPassword) {
        auto prompting = promptSetPayPassword(this, i18n::currentTexts().get(u"wallet_set_password_before_transfer"), _wallet);
        co_await std::move(prompting);
        co_return;
    }
    const std::optional<QString> remark =
        _remarkField->text().isEmpty() ? std::nullopt : std::optional<QString>(_remarkField->text());
    const SharedFuture<std::optional<QString>> asking =
        showPayPasswordDialog(this, a.yuanText(), i18n::currentTexts().get(u"wallet_confirm_transfer"),
                              i18n::currentTexts().get(u"wallet_transfer_to_name").arg(_name));
    const std::optional<QString> digits = co_await asking;
    if (!alive || !digits || !paymentPageShown(self)) co_return;

    _isTransferring = true;
    refresh();
    std::shared_ptr<WalletNotifier> walletState = _wallet;
    auto sending = walletState->transfer(_receiverId, a, remark, *digits);
    const std::optional<TransferInfo> info = co_await std::move(sending);
    if (!alive) co_return;
    _isTransferring = false;
    refresh();
    if (!paymentPageShown(self)) co_return;
    if (info) {
        close(QVariant::fromValue(*info));
        co_return;
    }
    ui::MessageBar::show(this, walletState->state().error.value_or(i18n::currentTexts().get(u"wallet_transfer_failed")));
}

} // namespace lirune
