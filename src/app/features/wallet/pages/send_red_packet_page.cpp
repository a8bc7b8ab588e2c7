#include "features/wallet/pages/send_red_packet_page.h"

#include "core/di/app_container.h"
#include "core/theme/app_fonts.h"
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
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lirune {

namespace {

constexpr QRgb kRedPacketRed = 0xFFE74C3C;

} // namespace

SendRedPacketPage::SendRedPacketPage(QString chatId, QString name, std::optional<QString> avatar, bool isGroup,
                                     std::shared_ptr<WalletNotifier> wallet, QWidget *parent)
    : PaymentFormPage(std::move(wallet), parent), _chatId(std::move(chatId)), _name(std::move(name)),
      _avatar(std::move(avatar)), _isGroup(isGroup) {
    setObjectName(QStringLiteral("sendRedPacketPage"));
    const QColor red = QColor::fromRgba(kRedPacketRed);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _header = new PaymentHeaderBar(red, _isGroup ? QStringLiteral("发群红包") : QStringLiteral("发红包"), this);
    _header->onBack = [this] { close(); };
    col->addWidget(_header);
    AvatarSpec spec;
    spec.name = _name;
    spec.imageUrl = _avatar.value_or(QString());
    spec.colorId = _chatId;
    _band = new PaymentPayeeBand(red, spec, _isGroup ? QStringLiteral("群红包") : QStringLiteral("发给"), _name, this);
    col->addWidget(_band);

    auto *card = new WalletFormCard(this);
    card->addCaption(QStringLiteral("红包金额"));
    _amountRow = new PaymentAmountRow(red, card);
    connect(_amountRow, &QAbstractButton::clicked, this, [this] { _showAmountInput(); });
    card->addRow(_amountRow);
    if (_isGroup) {
        card->addDivider();
        _countField = new QLineEdit(card);
        _countField->setObjectName(QStringLiteral("countField"));
        _countField->setPlaceholderText(QStringLiteral("1"));
        _countField->setText(QStringLiteral("1"));
        _countField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        _countField->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")),
                                                                  _countField));
        _countField->setFrame(false);
        _countField->setFixedWidth(120);
        auto *trailing = new QWidget(card);
        auto *tr = new QHBoxLayout(trailing);
        tr->setContentsMargins(0, 0, 0, 0);
        tr->setSpacing(0);
        tr->addWidget(_countField);
        tr->addWidget(WalletFormCard::plainLabel(QStringLiteral(" 个"), trailing));
        card->addTile(LineIcon::people, QStringLiteral("红包个数"), trailing);
        card->addDivider();
        auto *chips = new QWidget(card);
        auto *cr = new QHBoxLayout(chips);
        cr->setContentsMargins(0, 0, 0, 0);
        cr->setSpacing(8);
        _luckyChip = WalletFormCard::chip(QStringLiteral("拼手气"), chips);
        _luckyChip->setObjectName(QStringLiteral("luckyChip"));
        _normalChip = WalletFormCard::chip(QStringLiteral("普通"), chips);
        _normalChip->setObjectName(QStringLiteral("normalChip"));
        connect(_luckyChip, &QPushButton::clicked, this, [this] { setKind(true); });
        connect(_normalChip, &QPushButton::clicked, this, [this] { setKind(false); });
        cr->addWidget(_luckyChip);
        cr->addWidget(_normalChip);
        card->addTile(LineIcon::refresh, QStringLiteral("红包类型"), chips);
    }
    card->addDivider();
    _greetingField = new QLineEdit(card);
    _greetingField->setObjectName(QStringLiteral("greetingField"));
    _greetingField->setPlaceholderText(QString::fromUtf8(kDefaultGreeting));
    _greetingField->setText(QString::fromUtf8(kDefaultGreeting));
    _greetingField->setMaxLength(20);
    _greetingField->setFrame(false);
    card->addTile(LineIcon::chatBubble, QString(), _greetingField);

    _send = new PaymentSubmitButton(red, PaymentSubmitButton::Glyph::gift, this);
    connect(_send, &QAbstractButton::clicked, this, [this] { (void)_sendRedPacket(); });
    addFormBody(col, card, _send);

    if (_wallet) connect(_wallet.get(), &WalletNotifier::stateChanged, this, [this] { refresh(); });
    refresh();
}

SendRedPacketPage::~SendRedPacketPage() = default;

SharedFuture<QVariant> SendRedPacketPage::open(QWidget *context, QString chatId, QString name,
                                               std::optional<QString> avatar, bool isGroup) {
    return pushWalletPage(context, [&](AppContainer &c) -> QWidget * {
        return new SendRedPacketPage(std::move(chatId), std::move(name), std::move(avatar), isGroup,
                                     c.read(walletProvider));
    });
}

Money SendRedPacketPage::amount() const { return AmountText::parse(_amountText); }

qint64 SendRedPacketPage::count() const { return _countField ? AmountText::parseCount(_countField->text()) : 1; }

void SendRedPacketPage::refresh() {
    _band->setBalanceText(QStringLiteral("余额 ") + balance().yuanText());
    _amountRow->setAmountText(_amountText);
    const Money a = amount();
    _send->setEnabled(!_isSending && a.cents > 0);
    _send->setBusy(_isSending);
    _send->setText(a.cents > 0 ? QStringLiteral("发 ") + a.yuanText() + QStringLiteral(" 红包")
                               : QStringLiteral("塞钱进红包"));
    if (_luckyChip) {
        WalletFormCard::setChipSelected(_luckyChip, _isLucky, QColor::fromRgba(kRedPacketRed));
        WalletFormCard::setChipSelected(_normalChip, !_isLucky, QColor::fromRgba(kRedPacketRed));
    }
}

void SendRedPacketPage::setKind(bool lucky) {
    HapticFeedback::light();
    _isLucky = lucky;
    refresh();
}

void SendRedPacketPage::_showAmountInput() { askAmount(QStringLiteral("红包金额"), QColor::fromRgba(kRedPacketRed)); }

void SendRedPacketPage::showMessage(const QString &text) { ui::MessageBar::show(this, text); }


QCoro::Task<void> SendRedPacketPage::_sendRedPacket() {
    if (_isSending || !_wallet) co_return;
    const Money a = amount();
    if (a.cents <= 0) {
        showMessage(QStringLiteral("请输入有效金额"));
        co_return;
    }
    const qint64 n = count();
    if (_isGroup && n <= 0) {
        showMessage(QStringLiteral("请输入红包个数"));
        co_return;
    }
    const auto &wallet = _wallet->state().wallet;
    if ((wallet ? wallet->balance : Money{}) < a) {
        showMessage(QStringLiteral("余额不足"));
        co_return;
    }
    const Lifetime::Guard alive = _lifetime.guard();
    QPointer<SendRedPacketPage> self(this);
    if (wallet && !wallet->hasPayPassword) {
        auto prompting = promptSetPayPassword(this, QStringLiteral("请先设置支付密码后再发红包"), _wallet);
        co_await std::move(prompting);
        co_return;
    }
    const qint64 shares = _isGroup ? n : 1;
    const RedPacketType type = _isGroup && _isLucky ? RedPacketType::lucky : RedPacketType::normal;
    const QString greeting = _greetingField->text().isEmpty() ? QString::fromUtf8(kDefaultGreeting)
                                                              : _greetingField->text();
    const QString subtitle = _isGroup ? QString::number(shares) + QStringLiteral("个红包")
                                      : QStringLiteral("发给 ") + _name;
    const SharedFuture<std::optional<QString>> asking =
        showPayPasswordDialog(this, a.yuanText(), QStringLiteral("确认支付"), subtitle);
    const std::optional<QString> digits = co_await asking;
    if (!alive || !digits) co_return;
    // The pay sheet may have been answered after the page was left.
    if (!paymentPageShown(self)) co_return;

    _isSending = true;
    refresh();
    std::shared_ptr<WalletNotifier> walletState = _wallet;
    auto sending = walletState->sendRedPacket(_chatId, type, a, shares, greeting, *digits);
    const std::optional<RedPacketInfo> info = co_await std::move(sending);
    if (!alive) co_return;
    _isSending = false;
    refresh();
    if (!paymentPageShown(self)) co_return;
    if (info) {
        close(QVariant::fromValue(*info));
        co_return;
    }
    showMessage(walletState->state().error.value_or(QStringLiteral("发送失败")));
}

} // namespace lirune
