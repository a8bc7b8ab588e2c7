/*
 * Draws the wallet's balance card and turns clicks on it into callbacks. The constructor builds
 * the children once; after that, the masking flag, the loading flag and the amount decide what
 * shows, and refresh() copies them to the widgets. The eye button and setAmount() both change that
 * state and then call refresh(), so masking and new amounts don't undo each other. Clicks on the
 * three actions go out through the card's public std::function members.
 */
#include "features/wallet/widgets/wallet_balance_card.h"

#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

namespace {

// An icon over a label, white on the card.
class WalletActionButton final : public QAbstractButton {
public:
    enum class Glyph { plus, up, receipt };
    // name: what tests and the accessibility tree know the button by, in every language.
    WalletActionButton(Glyph glyph, const QString &name, QWidget *parent) : QAbstractButton(parent), _glyph(glyph) {
        setObjectName(QStringLiteral("action_") + name);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // Paints everything itself, as QAbstractButton draws nothing of its own. In the fixed height
    // of 64 the glyph box takes y 8 to 32 and the text y 38 to 60, so a change to one of these
    // numbers has to suit the others.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pressed state is a faint white veil under glyph and text, which lets the accent
        // ground of the card show through.
        if (isDown()) p.fillRect(rect(), QColor(255, 255, 255, 30));
        const QRectF box(width() / 2.0 - 12, 8, 24, 24);
        QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF c = box.center();
        switch (_glyph) {
        case Glyph::plus:
            p.drawEllipse(box.adjusted(1, 1, -1, -1));
            p.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
            break;
        case Glyph::up:
            p.drawLine(QPointF(c.x(), box.bottom() - 2), QPointF(c.x(), box.top() + 2));
            p.drawLine(QPointF(c.x() - 7, box.top() + 9), QPointF(c.x(), box.top() + 2));
            p.drawLine(QPointF(c.x() + 7, box.top() + 9), QPointF(c.x(), box.top() + 2));
            break;
        case Glyph::receipt:
            p.drawRoundedRect(box.adjusted(4, 1, -4, -1), 2, 2);
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(box.left() + 8, box.top() + 7 + i * 5), QPointF(box.right() - 8, box.top() + 7 + i * 5));
            break;
        }
        p.setFont(theme::appFont(14, QFont::Medium));
        p.drawText(QRect(0, 38, width(), 22), Qt::AlignCenter, text());
    }

private:
    Glyph _glyph;
};

} // namespace

WalletBalanceCard::WalletBalanceCard(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("balanceCard"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 12);
    col->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    // The caption and the three buttons are bound to text keys here, while the amount is set by
    // refresh() and has no key.
    auto *texts = new i18n::LiveTexts(this);
    auto *label = new QLabel(this);
    texts->bindTo(label, QStringLiteral("wallet_account_balance"), &QLabel::setText);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::appFont(14));
    label->setStyleSheet(QStringLiteral("color:rgba(255,255,255,220);"));
    top->addWidget(label);
    _eye = new IconButton(LineIcon::eye, this);
    _eye->setObjectName(QStringLiteral("eyeButton"));
    _eye->setIconColor(Qt::white);
    _eye->setIconSize(18);
    _eye->setFixedSize(32, 32);
    // Flips only the flag and lets refresh() swap icon and text; the amount itself stays in
    // _amount, so it can be shown again without a new setAmount().
    connect(_eye, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::light();
        _visible = !_visible;
        refresh();
    });
    top->addWidget(_eye);
    top->addStretch(1);
    col->addLayout(top);

    auto *amountRow = new QHBoxLayout;
    _amountLabel = new QLabel(this);
    _amountLabel->setObjectName(QStringLiteral("balanceAmount"));
    _amountLabel->setTextFormat(Qt::PlainText);
    _amountLabel->setFont(theme::appFont(36, QFont::Bold));
    _amountLabel->setStyleSheet(QStringLiteral("color:#FFFFFF;"));
    _amountLabel->setFixedHeight(QFontMetrics(_amountLabel->font()).height()); // the whole line of the 36 px figures
    amountRow->addWidget(_amountLabel);
    _spinner = new ProgressRing(24, Qt::white, 2.5, this);
    _spinner->setObjectName(QStringLiteral("balanceSpinner"));
    amountRow->addWidget(_spinner);
    amountRow->addStretch(1);
    col->addLayout(amountRow);
    col->addSpacing(8);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    // Takes a pointer to the callback member, not the callback's value. The slot is therefore read
    // at click time: a page may assign onRecharge after construction, and an action whose callback
    // is empty gives the haptic tick and does nothing else.
    auto add = [&](WalletActionButton::Glyph g, const QString &name, const QString &key,
                   std::function<void()> WalletBalanceCard::*slot) {
        auto *b = new WalletActionButton(g, name, this);
        texts->bindTo(b, key, &QAbstractButton::setText);
        connect(b, &QAbstractButton::clicked, this, [this, slot] {
            HapticFeedback::light();
            if (this->*slot) (this->*slot)();
        });
        actions->addWidget(b);
    };
    // The first string becomes the object name that action() searches for and must stay as it is;
    // the second is the key of the text the user sees.
    add(WalletActionButton::Glyph::plus, QStringLiteral("充值"), QStringLiteral("wallet_recharge"), &WalletBalanceCard::onRecharge);
    add(WalletActionButton::Glyph::up, QStringLiteral("提现"), QStringLiteral("wallet_withdraw"), &WalletBalanceCard::onWithdraw);
    add(WalletActionButton::Glyph::receipt, QStringLiteral("账单"), QStringLiteral("wallet_bills"),
        &WalletBalanceCard::onTransactions);
    col->addLayout(actions);
    // Has to come after the eye, label and spinner exist, since refresh() uses all three. Until
    // the first setAmount() the amount is an empty string.
    refresh();
}

// Leaves the masking flag alone, so an amount that arrives while the card is masked still shows as
// "****".
void WalletBalanceCard::setAmount(const QString &amountText, bool loadingFirst) {
    _amount = amountText;
    _loadingFirst = loadingFirst;
    refresh();
}

// Spinner and amount exclude each other. The label's text is set even while it is hidden, so it is
// right as soon as loading ends.
void WalletBalanceCard::refresh() {
    _eye->setLineIcon(_visible ? LineIcon::eye : LineIcon::eyeOff);
    _spinner->setVisible(_loadingFirst);
    _amountLabel->setVisible(!_loadingFirst);
    _amountLabel->setText(_visible ? _amount : QStringLiteral("****"));
}

// Gives what the user reads, not the stored amount: "****" when masked, and an empty string while
// the spinner stands in for the figure.
QString WalletBalanceCard::shownAmount() const { return _loadingFirst ? QString() : _amountLabel->text(); }
bool WalletBalanceCard::spinnerShown() const { return _loadingFirst; }
QAbstractButton *WalletBalanceCard::eyeButton() const { return _eye; }
// Looks the button up by its fixed object name, so the result doesn't depend on the display
// language; a name that matches no button gives nullptr.
QAbstractButton *WalletBalanceCard::action(const QString &label) const {
    return findChild<QAbstractButton *>(QStringLiteral("action_") + label);
}

// The card's ground is painted here, beneath the child widgets, which is why their texts and icons
// are set to white.
void WalletBalanceCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(theme::kAccent));
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

} // namespace lirune
