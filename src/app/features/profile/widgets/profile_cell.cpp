#include "features/profile/widgets/profile_cell.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace lirune {
namespace {

QColor profileCellGrey() { return QColor(0x8E, 0x8E, 0x93); }
QColor profileCellText() { return theme::AppTheme::isDark() ? QColor(Qt::white) : QColor(Qt::black); }

constexpr int kCellPadding = 16;
constexpr int kInfoTop = 10;
constexpr int kInfoGap = 2;

} // namespace

ProfileCell::ProfileCell(ProfileVariant variant, Params params, QWidget *parent)
    : QWidget(parent), _variant(variant), _params(std::move(params)) {
    setObjectName(QStringLiteral("profileCell"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    if (_params.trailing) _params.trailing->setParent(this);
    if (_params.onTap) setCursor(Qt::PointingHandCursor);
}

QString ProfileCell::titleLine() const {
    if (_variant == ProfileVariant::user && _params.prefix) return *_params.prefix + QLatin1Char(' ') + _params.title;
    return _params.title;
}

QColor ProfileCell::titleColor() const { return _params.titleColor.value_or(profileCellText()); }

QRect ProfileCell::titleRect() const {
    const int left = _params.icon ? kCellPadding + kIconSize + 14 : kCellPadding;
    int right = width() - kCellPadding;
    if (_params.trailing) right = _params.trailing->geometry().left() - 8;
    return QRect(left, 0, std::max(0, right - left), height());
}

QSize ProfileCell::sizeHint() const { return {320, kHeight}; }

void ProfileCell::resizeEvent(QResizeEvent *) {
    if (!_params.trailing) return;
    const QSize hint = _params.trailing->sizeHint();
    const QSize s = hint.isValid() ? hint : _params.trailing->size();
    _params.trailing->setGeometry(width() - kCellPadding - s.width(), (height() - s.height()) / 2, s.width(), s.height());
}

void ProfileCell::tap() {
    if (_params.onTap) _params.onTap();
}

void ProfileCell::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void ProfileCell::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_params.icon)
        _params.icon(p, QRectF(kCellPadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize),
                     _params.iconColor.value_or(profileCellGrey()));
    p.setFont(theme::appFont(16));
    p.setPen(titleColor());
    const QRect r = titleRect();
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(p.font()).elidedText(titleLine(), Qt::ElideRight, r.width()));
}

ProfileInfoCell::ProfileInfoCell(ProfileVariant variant, QString value, QString label, std::optional<QColor> valueColor,
                                 std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _variant(variant), _value(std::move(value)), _label(std::move(label)),
      _valueColor(std::move(valueColor)), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("profileInfoCell"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (_onTap) setCursor(Qt::PointingHandCursor);
}

QColor ProfileInfoCell::valueColor() const {
    if (_variant == ProfileVariant::groupOrChannel && _valueColor) return *_valueColor;
    return profileCellText();
}

int ProfileInfoCell::heightForWidth(int width) const {
    const QFontMetrics value(theme::appFont(16));
    const QFontMetrics label(theme::appFont(13));
    const QRect v = value.boundingRect(QRect(0, 0, std::max(1, width - 2 * kCellPadding), 10000), Qt::TextWordWrap, _value);
    return kInfoTop + v.height() + kInfoGap + label.height() + kInfoTop;
}

QSize ProfileInfoCell::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

void ProfileInfoCell::tap() {
    if (_onTap) _onTap();
}

void ProfileInfoCell::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void ProfileInfoCell::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const int w = width() - 2 * kCellPadding;
    p.setFont(theme::appFont(16));
    p.setPen(valueColor());
    const QRect v = p.fontMetrics().boundingRect(QRect(0, 0, std::max(1, w), 10000), Qt::TextWordWrap, _value);
    p.drawText(QRect(kCellPadding, kInfoTop, w, v.height()), Qt::AlignLeft | Qt::TextWordWrap, _value);
    p.setFont(theme::appFont(13));
    p.setPen(profileCellGrey());
    p.drawText(QRect(kCellPadding, kInfoTop + v.height() + kInfoGap, w, p.fontMetrics().height()),
               Qt::AlignLeft | Qt::AlignVCenter, _label);
}

CountTrailing::CountTrailing(QString text, QWidget *parent) : QWidget(parent), _text(std::move(text)) {
    setObjectName(QStringLiteral("countTrailing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize CountTrailing::sizeHint() const {
    return {QFontMetrics(theme::appFont(15)).horizontalAdvance(_text) + 4 + 18, 24};
}

void CountTrailing::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(theme::appFont(15));
    p.setPen(profileCellGrey());
    p.drawText(QRect(0, 0, width() - 22, height()), Qt::AlignRight | Qt::AlignVCenter, _text);
    LineIcons::paint(p, LineIcon::chevronRight, QRectF(width() - 18, 3, 18, 18), profileCellGrey());
}

ArrowTrailing::ArrowTrailing(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("arrowTrailing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(18, 24);
}

void ArrowTrailing::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    LineIcons::paint(p, LineIcon::chevronRight, QRectF(0, 3, 18, 18), profileCellGrey());
}

} // namespace lirune
