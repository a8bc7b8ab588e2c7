#include "features/wallet/widgets/payment_form_widgets.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/wallet/widgets/wallet_icons.h"
#include "shared/widgets/avatar_widget.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/line_icons.h"
#include "shared/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

namespace {

QLabel *paymentWhiteLabel(const QString &text, double size, int weight, const QString &name, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::appFont(size, weight));
    l->setStyleSheet(QStringLiteral("color:#FFFFFF;background:transparent;"));
    return l;
}

} // namespace

PaymentHeaderBar::PaymentHeaderBar(QColor color, const QString &title, QWidget *parent)
    : QWidget(parent), _color(color) {
    setObjectName(QStringLiteral("paymentHeader"));
    setFixedHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    _back = new IconButton(LineIcon::back, this);
    _back->setObjectName(QStringLiteral("backButton"));
    _back->setIconColor(Qt::white);
    connect(_back, &QAbstractButton::clicked, this, [this] {
        if (onBack) onBack();
    });
    _title = paymentWhiteLabel(title, 18, QFont::DemiBold, QStringLiteral("pageTitle"), this);
    _title->setAlignment(Qt::AlignCenter);
    auto *balance = new QWidget(this);
    balance->setFixedSize(48, 48);
    row->addWidget(_back);
    row->addWidget(_title, 1);
    row->addWidget(balance);
}

QAbstractButton *PaymentHeaderBar::backButton() const { return _back; }
QString PaymentHeaderBar::title() const { return _title->text(); }
void PaymentHeaderBar::setTitle(const QString &title) { _title->setText(title); }

void PaymentHeaderBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), _color);
}

PaymentPayeeBand::PaymentPayeeBand(QColor color, const AvatarSpec &avatar, const QString &label, const QString &name,
                                   QWidget *parent)
    : QWidget(parent), _color(color) {
    setObjectName(QStringLiteral("payeeBand"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 24);
    row->setSpacing(12);
    AvatarSpec spec = avatar;
    spec.size = 48;
    auto *pic = new AvatarWidget(spec, this);
    pic->setObjectName(QStringLiteral("payeeAvatar"));
    row->addWidget(pic);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *small = paymentWhiteLabel(label, 13, QFont::Normal, QStringLiteral("payeeLabel"), this);
    small->setStyleSheet(QStringLiteral("color:rgba(255,255,255,204);background:transparent;"));
    names->addWidget(small);
    _label = small;
    auto *big = paymentWhiteLabel(name, 17, QFont::DemiBold, QStringLiteral("payeeName"), this);
    big->setMinimumWidth(40);
    big->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    names->addWidget(big);
    row->addLayout(names, 1);
    _balance = paymentWhiteLabel(QString(), 13, QFont::Medium, QStringLiteral("balancePill"), this);
    _balance->setStyleSheet(
        QStringLiteral("color:#FFFFFF;background:rgba(255,255,255,51);border-radius:14px;padding:5px 12px;"));
    row->addWidget(_balance, 0, Qt::AlignVCenter);
}

void PaymentPayeeBand::setBalanceText(const QString &text) { _balance->setText(text); }
QString PaymentPayeeBand::balanceText() const { return _balance->text(); }
void PaymentPayeeBand::setLabel(const QString &label) { _label->setText(label); }

void PaymentPayeeBand::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), _color);
}

PaymentAmountRow::PaymentAmountRow(QColor accent, QWidget *parent) : QAbstractButton(parent), _accent(accent) {
    setObjectName(QStringLiteral("amountRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PaymentAmountRow::setAmountText(const QString &text) {
    _text = text;
    update();
}

QSize PaymentAmountRow::sizeHint() const { return {200, 60}; }

void PaymentAmountRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    const QFont signFont = theme::appFont(28, QFont::Bold);
    const QFont amountFont = theme::appFont(36, QFont::Bold);
    const int base = height() / 2 + QFontMetrics(amountFont).ascent() / 2 - 4;
    p.setFont(signFont);
    p.setPen(_accent);
    p.drawText(0, base, QStringLiteral("¥"));
    const int x = QFontMetrics(signFont).horizontalAdvance(QStringLiteral("¥")) + 8;
    p.setFont(amountFont);
    if (_text.isEmpty()) {
        p.setPen(QColor::fromRgba(theme::kGrey));
        p.drawText(x, base, QStringLiteral("0.00"));
    } else {
        p.setPen(dark ? QColor(Qt::white) : QColor(Qt::black));
        p.drawText(x, base, _text);
    }
}

PaymentSubmitButton::PaymentSubmitButton(QColor color, Glyph glyph, QWidget *parent)
    : QAbstractButton(parent), _color(color), _glyph(glyph) {
    setObjectName(QStringLiteral("submitButton"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(50);
    _spinner = new ProgressRing(20, Qt::white, 2, this);
    _spinner->setObjectName(QStringLiteral("submitSpinner"));
    _spinner->hide();
}

void PaymentSubmitButton::setBusy(bool busy) {
    _busy = busy;
    _spinner->setVisible(busy);
    update();
}

QSize PaymentSubmitButton::sizeHint() const { return {300, 50}; }

void PaymentSubmitButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor face = _color;
    if (!isEnabled()) face.setAlphaF(0.45);
    else if (isDown()) face = face.darker(110);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
    if (_busy) return;
    const QFont font = theme::appFont(17, QFont::DemiBold);
    const int textW = QFontMetrics(font).horizontalAdvance(text());
    const int glyph = 20, gap = 8;
    const int x = (width() - glyph - gap - textW) / 2;
    const QRectF box(x, (height() - glyph) / 2.0, glyph, glyph);
    if (_glyph == Glyph::gift) paintWalletIcon(p, WalletIcon::gift, box, Qt::white);
    else LineIcons::paint(p, LineIcon::send, box, Qt::white);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(x + glyph + gap, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace lirune
