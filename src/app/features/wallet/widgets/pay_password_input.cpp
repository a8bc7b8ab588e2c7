#include "features/wallet/widgets/pay_password_input.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/wallet/widgets/pay_keypad.h"
#include "features/wallet/widgets/pin_boxes.h"
#include "shared/widgets/haptic_feedback.h"
#include "shared/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

namespace {
QLabel *payInputLabel(const QString &text, double size, int weight, const QString &name, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText); // names of others come in through the subtitle
    l->setAlignment(Qt::AlignCenter);
    l->setFont(theme::appFont(size, weight));
    return l;
}
} // namespace

PayPasswordInput::PayPasswordInput(QString title, QString subtitle, QString amount, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("payPasswordInput"));
    const bool dark = theme::AppTheme::isDark();
    const QString ink = dark ? QStringLiteral("color:#FFFFFF;") : QStringLiteral("color:#000000;");
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(0);

    auto *handle = new QWidget(this);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(36, 4);
    handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    handle->setStyleSheet(QStringLiteral("background:%1;border-radius:2px;").arg(dark ? "#48484A" : "#D1D1D6"));
    col->addWidget(handle, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 4, 4, 0);
    auto *close = new IconButton(LineIcon::close, this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onCancel) onCancel();
    });
    _close = close;
    auto *titleLabel = payInputLabel(title, 17, QFont::DemiBold, QStringLiteral("title"), this);
    titleLabel->setStyleSheet(ink);
    auto *balance = new QWidget(this);
    balance->setFixedSize(48, 48);
    header->addWidget(close);
    header->addWidget(titleLabel, 1);
    header->addWidget(balance);
    col->addLayout(header);

    col->addSpacing(8);
    auto *amountLabel = payInputLabel(amount, 34, QFont::Bold, QStringLiteral("amount"), this);
    amountLabel->setStyleSheet(ink);
    col->addWidget(amountLabel);
    col->addSpacing(4);
    auto *subtitleLabel = payInputLabel(subtitle, 14, QFont::Normal, QStringLiteral("subtitle"), this);
    subtitleLabel->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(theme::kGrey).name()));
    col->addWidget(subtitleLabel);
    col->addSpacing(20);
    _boxes = new PinBoxes(PinBoxes::Highlight::next, this);
    col->addWidget(_boxes);
    col->addSpacing(20);
    _keypad = new PayKeypad(this);
    _keypad->onKey = [this](const QString &key) { _onKeyPressed(key); };
    col->addWidget(_keypad);
}

void PayPasswordInput::_onKeyPressed(const QString &key) {
    HapticFeedback::light();
    if (key == QLatin1String(PayKeypad::kDelete)) {
        if (!_password.isEmpty()) _password.chop(1);
        _boxes->setFilled(int(_password.size()));
        return;
    }
    if (_password.size() >= PinBoxes::kLength) return;
    _password += key;
    _boxes->setFilled(int(_password.size()));
    if (_password.size() == PinBoxes::kLength && onCompleted) onCompleted(_password);
}

void PayPasswordInput::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), theme::AppTheme::active().bottomSheet.background);
}

} // namespace lirune
