#include "features/settings/widgets/app_lock_screen.h"

#include "core/i18n/app_localizations.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/line_icons.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lirune {

namespace {
constexpr int kLockIconSize = 56;
constexpr int kLockColumnWidth = 280;
constexpr int kPasscodeLength = 6;
} // namespace

AppLockScreen::AppLockScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appLockScreen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *column = new QWidget(this);
    column->setFixedWidth(kLockColumnWidth);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, kLockIconSize + 24, 0, 0); // the painted lock sits above
    col->setSpacing(12);
    _title = new QLabel(column);
    _title->setObjectName(QStringLiteral("appLockTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(theme::appFont(20, QFont::DemiBold));
    col->addWidget(_title);
    _prompt = new QLabel(column);
    _prompt->setTextFormat(Qt::PlainText);
    _prompt->setAlignment(Qt::AlignCenter);
    _prompt->setWordWrap(true);
    _prompt->setFont(theme::appFont(14));
    col->addWidget(_prompt);
    _field = new QLineEdit(column);
    _field->setObjectName(QStringLiteral("appLockPasscode"));
    _field->setEchoMode(QLineEdit::Password);
    _field->setMaxLength(kPasscodeLength);
    _field->setAlignment(Qt::AlignCenter);
    _field->setInputMethodHints(Qt::ImhDigitsOnly);
    _field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), _field));
    _field->setFont(theme::appFont(18));
    _field->setMinimumHeight(44);
    col->addWidget(_field);
    _error = new QLabel(column);
    _error->setObjectName(QStringLiteral("appLockError"));
    _error->setTextFormat(Qt::PlainText);
    _error->setAlignment(Qt::AlignCenter);
    _error->setFont(theme::appFont(13));
    _error->setStyleSheet(QStringLiteral("color:#FF3B30;"));
    col->addWidget(_error);
    _unlock = new QPushButton(column);
    _unlock->setObjectName(QStringLiteral("appLockUnlock"));
    _unlock->setMinimumHeight(44);
    _unlock->setCursor(Qt::PointingHandCursor);
    _unlock->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:12px;}"
                                          "QPushButton:disabled{background:%2;}")
                               .arg(QColor::fromRgba(theme::kAccent).name(),
                                    // Half the accent over the page: faint in light and dark alike.
                                    QColor::fromRgba((theme::kAccent & 0x00FFFFFF) | 0x80000000).name(QColor::HexArgb)));
    _unlock->setFont(theme::appFont(16, QFont::DemiBold));
    col->addWidget(_unlock);
    _biometric = new QPushButton(column);
    _biometric->setObjectName(QStringLiteral("appLockBiometric"));
    _biometric->setFlat(true);
    _biometric->setCursor(Qt::PointingHandCursor);
    _biometric->setStyleSheet(QStringLiteral("color:%1;").arg(QColor::fromRgba(theme::kAccent).name()));
    _biometric->setFont(theme::appFont(14));
    _biometric->hide();
    col->addWidget(_biometric);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(2);

    connect(_unlock, &QPushButton::clicked, this, [this] { submit(); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(_field, &QLineEdit::textEdited, this, [this](const QString &t) {
        _error->clear();
        _unlock->setEnabled(t.size() == kPasscodeLength);
        if (t.size() == kPasscodeLength) submit();
    });
    connect(_biometric, &QPushButton::clicked, this, [this] {
        if (!_busy && onBiometric) onBiometric();
    });
    _unlock->setEnabled(false);
}

void AppLockScreen::setTexts(const i18n::AppLocalizations &l) {
    _title->setText(l.get(u"app_locked_title"));
    _prompt->setText(l.get(u"enter_lock_passcode"));
    _field->setPlaceholderText(l.get(u"enter_six_digit_passcode"));
    _unlock->setText(l.get(u"unlock_app"));
    _biometric->setText(l.get(u"unlock_with_biometric"));
}

void AppLockScreen::setBiometricAvailable(bool available) { _biometric->setVisible(available); }

void AppLockScreen::setBusy(bool busy) {
    _busy = busy;
    _field->setReadOnly(busy);
    _unlock->setEnabled(!busy && _field->text().size() == kPasscodeLength);
    _biometric->setEnabled(!busy);
}

void AppLockScreen::showError(const QString &message) { _error->setText(message); }

void AppLockScreen::resetField() {
    _field->clear();
    _unlock->setEnabled(false);
    _field->setFocus(Qt::OtherFocusReason);
}

QString AppLockScreen::errorText() const { return _error->text(); }
QString AppLockScreen::titleText() const { return _title->text(); }

void AppLockScreen::submit() {
    if (_busy || _field->text().size() != kPasscodeLength || !onSubmit) return;
    onSubmit(_field->text());
}

void AppLockScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &t = theme::AppTheme::active();
    p.fillRect(rect(), t.pageBackground.isValid() ? t.pageBackground : t.colors.background);
    // The lock above the title.
    const QWidget *column = _title->parentWidget();
    const QRectF disc(column->x() + (column->width() - kLockIconSize) / 2.0, column->y(), kLockIconSize, kLockIconSize);
    QColor tint = QColor::fromRgba(theme::kAccent);
    tint.setAlpha(36);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(disc);
    LineIcons::paint(p, LineIcon::lock, disc.adjusted(14, 14, -14, -14), QColor::fromRgba(theme::kAccent));
}

// Nothing below the layer may be reached: every pointer event stops here.
void AppLockScreen::mousePressEvent(QMouseEvent *event) { event->accept(); }
void AppLockScreen::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void AppLockScreen::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void AppLockScreen::wheelEvent(QWheelEvent *event) { event->accept(); }

} // namespace lirune
