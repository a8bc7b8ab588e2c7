/*
 * Builds the form that pays a red packet from the wallet. The constructor lays out the widgets and
 * wires their signals, and refresh() derives what they show from the amount text, the wallet
 * state, the chosen kind and the sending flag. A tap on the button starts _sendRedPacket(), which
 * checks the input, asks for the pay password and sends through the wallet notifier. After the
 * password sheet and again after the send it tests that the page still exists and is still shown
 * before going on.
 */
#include "features/wallet/pages/send_red_packet_page.h"

#include "core/i18n/counted_text.h"
#include "core/i18n/current_texts.h"
#include "core/i18n/live_texts.h"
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

// The count field and the two chips are created only for a group and stay null otherwise, which
// count() and refresh() rely on. refresh() dereferences the band, the amount row and the button,
// so its first call comes last, once they exist.
SendRedPacketPage::SendRedPacketPage(QString chatId, QString name, std::optional<QString> avatar, bool isGroup,
                                     std::shared_ptr<WalletNotifier> wallet, QWidget *parent)
    : PaymentFormPage(std::move(wallet), parent), _chatId(std::move(chatId)), _name(std::move(name)),
      _avatar(std::move(avatar)), _isGroup(isGroup) {
    setObjectName(QStringLiteral("sendRedPacketPage"));
    const QColor red = QColor::fromRgba(kRedPacketRed);
    auto *texts = new i18n::LiveTexts(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _header = new PaymentHeaderBar(red, QString(), this);
    texts->bindTo(_header, _isGroup ? QStringLiteral("wallet_send_group_red_packet") : QStringLiteral("wallet_send_red_packet"),
                  &PaymentHeaderBar::setTitle);
    _header->onBack = [this] { close(); };
    col->addWidget(_header);
    AvatarSpec spec;
    spec.name = _name;
    spec.imageUrl = _avatar.value_or(QString());
    spec.colorId = _chatId;
    _band = new PaymentPayeeBand(red, spec, QString(), _name, this);
    texts->bindTo(_band, _isGroup ? QStringLiteral("wallet_group_red_packet") : QStringLiteral("wallet_send_to"),
                  &PaymentPayeeBand::setLabel);
    col->addWidget(_band);

    auto *card = new WalletFormCard(this);
    texts->bindTo(card->addCaption(QString()), QStringLiteral("wallet_red_packet_amount"), &QLabel::setText);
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
        // The pattern keeps out signs, spaces and letters but lets the field be empty while
        // typing, so _sendRedPacket() still has to check the count.
        _countField->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")),
                                                                  _countField));
        _countField->setFrame(false);
        _countField->setFixedWidth(120);
        auto *trailing = new QWidget(card);
        auto *tr = new QHBoxLayout(trailing);
        tr->setContentsMargins(0, 0, 0, 0);
        tr->setSpacing(0);
        tr->addWidget(_countField);
        QLabel *unit = WalletFormCard::plainLabel(QString(), trailing);
        texts->bindTo(unit, QStringLiteral("wallet_red_packet_unit"), &QLabel::setText);
        tr->addWidget(unit);
        texts->bindTo(card->addTile(LineIcon::people, QStringLiteral("-"), trailing), QStringLiteral("wallet_red_packet_count"),
                      &QLabel::setText);
        card->addDivider();
        auto *chips = new QWidget(card);
        auto *cr = new QHBoxLayout(chips);
        cr->setContentsMargins(0, 0, 0, 0);
        cr->setSpacing(8);
        _luckyChip = WalletFormCard::chip(QString(), chips);
        texts->bindTo(_luckyChip, QStringLiteral("wallet_red_packet_lucky"), &QAbstractButton::setText);
        _luckyChip->setObjectName(QStringLiteral("luckyChip"));
        _normalChip = WalletFormCard::chip(QString(), chips);
        texts->bindTo(_normalChip, QStringLiteral("wallet_red_packet_normal"), &QAbstractButton::setText);
        _normalChip->setObjectName(QStringLiteral("normalChip"));
        connect(_luckyChip, &QPushButton::clicked, this, [this] { setKind(true); });
        connect(_normalChip, &QPushButton::clicked, this, [this] { setKind(false); });
        cr->addWidget(_luckyChip);
        cr->addWidget(_normalChip);
        texts->bindTo(card->addTile(LineIcon::refresh, QStringLiteral("-"), chips), QStringLiteral("wallet_red_packet_type"),
                      &QLabel::setText);
    }
    card->addDivider();
    _greetingField = new QLineEdit(card);
    _greetingField->setObjectName(QStringLiteral("greetingField"));
    // The greeting starts as the wish of the interface language; an untouched
    // one follows a language change.
    texts->bind(_greetingField, QStringLiteral("wallet_red_packet_greeting"), [field = _greetingField](const QString &wish) {
        // The old placeholder has to be compared before the next line replaces it. With text and
        // placeholder both "A" and a new wish "B", the text becomes "B"; had the placeholder
        // changed first, "A" would look like the user's own text and stay.
        if (field->text().isEmpty() || field->text() == field->placeholderText()) field->setText(wish);
        field->setPlaceholderText(wish);
    });
    _greetingField->setMaxLength(20);
    _greetingField->setFrame(false);
    card->addTile(LineIcon::chatBubble, QString(), _greetingField);

    _send = new PaymentSubmitButton(red, PaymentSubmitButton::Glyph::gift, this);
    // The returned task is dropped because a QCoro task starts at once and runs on without its
    // owner, so the coroutine itself must watch for the page going away.
    connect(_send, &QAbstractButton::clicked, this, [this] { (void)_sendRedPacket(); });
    addFormBody(col, card, _send);

    if (_wallet) connect(_wallet.get(), &WalletNotifier::stateChanged, this, [this] { refresh(); });
    texts->onChange([this] { refresh(); });
    refresh();
}

SendRedPacketPage::~SendRedPacketPage() = default;

// The builder captures the parameters by reference and moves them out, so it must run at most once
// and before open() returns.
SharedFuture<QVariant> SendRedPacketPage::open(QWidget *context, QString chatId, QString name,
                                               std::optional<QString> avatar, bool isGroup) {
    return pushWalletPage(context, [&](AppContainer &c) -> QWidget * {
        return new SendRedPacketPage(std::move(chatId), std::move(name), std::move(avatar), isGroup,
                                     c.read(walletProvider));
    });
}

Money SendRedPacketPage::amount() const { return AmountText::parse(_amountText); }

// A private chat has no count field and yields 1, so callers need no null check.
qint64 SendRedPacketPage::count() const { return _countField ? AmountText::parseCount(_countField->text()) : 1; }

void SendRedPacketPage::refresh() {
    const i18n::AppLocalizations l = i18n::currentTexts();
    _band->setBalanceText(l.get(u"wallet_balance_amount").arg(balance().yuanText()));
    _amountRow->setAmountText(_amountText);
    const Money a = amount();
    // A zero amount disables the button and gives it the general label; once the amount is above
    // zero the label carries the sum. While sending, the button is disabled whatever the amount.
    _send->setEnabled(!_isSending && a.cents > 0);
    _send->setBusy(_isSending);
    _send->setText(a.cents > 0 ? l.get(u"wallet_send_red_packet_amount").arg(a.yuanText())
                               : l.get(u"wallet_stuff_red_packet"));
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

void SendRedPacketPage::_showAmountInput() { askAmount(i18n::currentTexts().get(u"wallet_red_packet_amount"), QColor::fromRgba(kRedPacketRed)); }

void SendRedPacketPage::showMessage(const QString &text) { ui::MessageBar::show(this, text); }


QCoro::Task<void> SendRedPacketPage::_sendRedPacket() {
    if (_isSending || !_wallet) co_return;
    const Money a = amount();
    if (a.cents <= 0) {
        showMessage(i18n::currentTexts().get(u"wallet_enter_valid_amount"));
        co_return;
    }
    const qint64 n = count();
    if (_isGroup && n <= 0) {
        showMessage(i18n::currentTexts().get(u"wallet_enter_red_packet_count"));
        co_return;
    }
    const auto &wallet = _wallet->state().wallet;
    // The amount is the whole sum, so it is compared as it stands and not multiplied by the count.
    // A wallet state not yet loaded is compared as a default Money.
    if ((wallet ? wallet->balance : Money{}) < a) {
        showMessage(i18n::currentTexts().get(u"wallet_insufficient_balance"));
        co_return;
    }
    // The guard and the QPointer live in the coroutine frame, so they can still be read after the
    // page is destroyed; after a wait, members may be touched only once the guard has been
    // checked.
    const Lifetime::Guard alive = _lifetime.guard();
    QPointer<SendRedPacketPage> self(this);
    // Without a pay password there is nothing to confirm with, so the user is prompted to set one
    // and this attempt ends; sending needs a new tap.
    if (wallet && !wallet->hasPayPassword) {
        auto prompting = promptSetPayPassword(this, i18n::currentTexts().get(u"wallet_set_password_before_red_packet"), _wallet);
        co_await std::move(prompting);
        co_return;
    }
    const qint64 shares = _isGroup ? n : 1;
    // _isLucky starts out true even in a private chat, where no chip can change it, so the group
    // test is what keeps such a packet normal.
    const RedPacketType type = _isGroup && _isLucky ? RedPacketType::lucky : RedPacketType::normal;
    // An emptied field sends the wish shown as its placeholder, so the greeting matches what the
    // user sees.
    const QString greeting = _greetingField->text().isEmpty() ? _greetingField->placeholderText()
                                                              : _greetingField->text();
    const i18n::AppLocalizations l = i18n::currentTexts();
    const QString subtitle = _isGroup ? i18n::countedText(l, u"wallet_red_packet_shares", shares)
                                      : l.get(u"wallet_send_to_name").arg(_name);
    const SharedFuture<std::optional<QString>> asking =
        showPayPasswordDialog(this, a.yuanText(), l.get(u"wallet_confirm_payment"), subtitle);
    const std::optional<QString> digits = co_await asking;
    // Leaving the sheet without a password gives no digits; nothing has been marked as sending
    // yet, so returning here needs no cleanup.
    if (!alive || !digits) co_return;
    // The pay sheet may have been answered after the page was left.
    if (!paymentPageShown(self)) co_return;

    _isSending = true;
    refresh();
    // The local pointer keeps the notifier alive through the request even if the page, and with it
    // _wallet, is destroyed meanwhile.
    std::shared_ptr<WalletNotifier> walletState = _wallet;
    auto sending = walletState->sendRedPacket(_chatId, type, a, shares, greeting, *digits);
    const std::optional<RedPacketInfo> info = co_await std::move(sending);
    if (!alive) co_return;
    // Cleared before the test for a shown page, so the button recovers on success and failure
    // alike as long as the page exists.
    _isSending = false;
    refresh();
    if (!paymentPageShown(self)) co_return;
    if (info) {
        close(QVariant::fromValue(*info));
        co_return;
    }
    // A failed send comes back as a missing result, so the reason is read from the notifier's
    // state, with a general text when it has none.
    showMessage(walletState->state().error.value_or(i18n::currentTexts().get(u"send_failed")));
}

} // namespace lirune
