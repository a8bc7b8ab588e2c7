#include "features/settings/widgets/settings_list_parts.h"

#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lirune {

namespace {
QColor listPartsCardColor(bool dark) { return dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(Qt::white); }
QColor listPartsTextColor(bool dark) { return dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222); }
QColor listPartsGreyColor(bool dark) { return dark ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 110); }
QColor listPartsDividerColor(bool dark) { return dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 28); }
constexpr int kListRowHeight = 52;
constexpr int kListRowTallHeight = 64;
constexpr int kListRowIconBox = 24;
constexpr int kListRowSwipeLimit = 96;

QLabel *makeListPartsLabel(const QString &text, double size, QWidget *parent, const char *name) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::appFont(size));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, listPartsGreyColor(theme::AppTheme::isDark()));
    label->setPalette(pal);
    label->setContentsMargins(16, 0, 16, 0);
    return label;
}
} // namespace

QLabel *makeSettingsSectionTitle(const QString &text, QWidget *parent) {
    return makeListPartsLabel(text.toUpper(), 13, parent, "settingsSectionTitle");
}

QLabel *makeSettingsSectionNote(const QString &text, QWidget *parent) {
    return makeListPartsLabel(text, 12, parent, "settingsSectionNote");
}

QLabel *makeSettingsSectionTitle(i18n::LiveTexts &texts, const QString &key, QWidget *parent) {
    QLabel *label = makeSettingsSectionTitle(QString(), parent);
    texts.bind(label, key, [label](const QString &text) { label->setText(text.toUpper()); });
    return label;
}

QLabel *makeSettingsSectionNote(i18n::LiveTexts &texts, const QString &key, QWidget *parent) {
    QLabel *label = makeSettingsSectionNote(QString(), parent);
    texts.bindTo(label, key, &QLabel::setText);
    return label;
}

SettingsCard::SettingsCard(QWidget *parent, int dividerIndent) : QWidget(parent), _indent(dividerIndent) {
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
}

void SettingsCard::addRow(QWidget *row) {
    row->setParent(this);
    _rows.append(row);
    static_cast<QVBoxLayout *>(layout())->addWidget(row);
}

void SettingsCard::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(listPartsCardColor(dark));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    p.setPen(QPen(listPartsDividerColor(dark), 0.5));
    for (int i = 1; i < _rows.size(); ++i) {
        if (!_rows[i]->isVisible()) continue;
        const double y = _rows[i]->y() + 0.25;
        p.drawLine(QPointF(_indent, y), QPointF(width(), y));
    }
}

SettingsListRow::SettingsListRow(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kListRowHeight);
}

void SettingsListRow::setTitle(const QString &title) {
    _title = title;
    update();
}
void SettingsListRow::setSubtitle(const QString &subtitle) {
    _subtitle = subtitle;
    setFixedHeight(_subtitle.isEmpty() ? kListRowHeight : kListRowTallHeight);
    update();
}
void SettingsListRow::setValue(const std::optional<QString> &value) {
    _value = value;
    update();
}
void SettingsListRow::setTitleColor(const QColor &color) {
    _titleColor = color;
    update();
}
void SettingsListRow::setIcon(std::optional<LineIcon> icon, const QColor &color) {
    _icon = icon;
    _iconColor = color;
    update();
}
void SettingsListRow::setCentred(bool centred) {
    _centred = centred;
    update();
}
void SettingsListRow::setChevron(bool chevron) {
    _chevron = chevron;
    update();
}
void SettingsListRow::setOnlineBadge(const QString &text) {
    _badge = text;
    update();
}
void SettingsListRow::setCloseButton(bool shown) {
    _close = shown;
    update();
}
void SettingsListRow::setBusy(bool busy) {
    _busy = busy;
    update();
}
void SettingsListRow::setSwipeToDismiss(bool enabled) { _swipeEnabled = enabled; }
void SettingsListRow::resetSwipe() {
    _swipe = 0;
    _pressX.reset();
    update();
}

QSize SettingsListRow::sizeHint() const { return {300, _subtitle.isEmpty() ? kListRowHeight : kListRowTallHeight}; }

QRect SettingsListRow::closeButtonRect() const { return {width() - 48, (height() - 40) / 2, 40, 40}; }

void SettingsListRow::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) _pressX = int(event->position().x());
}

void SettingsListRow::mouseMoveEvent(QMouseEvent *event) {
    if (!_swipeEnabled || !_pressX) return;
    const int dx = int(event->position().x()) - *_pressX;
    _swipe = std::clamp(dx, -width(), 0);
    update();
}

void SettingsListRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const std::optional<int> pressed = _pressX;
    _pressX.reset();
    if (_swipe != 0) {
        // Past the threshold the row asks to be dismissed; otherwise it slides back.
        if (-_swipe >= std::min(kListRowSwipeLimit, width() / 2) && onSwipeDismissed) {
            _swipe = -width();
            update();
            onSwipeDismissed();
        } else {
            resetSwipe();
        }
        return;
    }
    if (!pressed || _busy || !rect().contains(event->position().toPoint())) return;
    if (_close && closeButtonRect().contains(event->position().toPoint()) && onClose) return onClose();
    if (onTap) onTap();
}

void SettingsListRow::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_swipe < 0) {
        p.fillRect(rect(), QColor(0xFF3B30));
        LineIcons::paint(p, LineIcon::deleteOutline, QRectF(width() - 44, (height() - 24) / 2.0, 24, 24), Qt::white);
        p.fillRect(QRect(_swipe, 0, width(), height()), listPartsCardColor(dark));
        p.translate(_swipe, 0);
    }
    const QColor titleColor = _titleColor.isValid() ? _titleColor : listPartsTextColor(dark);
    const QFont titleFont = theme::appFont(15);
    const QFont smallFont = theme::appFont(13);
    double left = 16;
    double right = width() - 16;
    if (_centred) {
        const QFontMetricsF fm(titleFont);
        const double iconW = (_icon || _busy) ? kListRowIconBox + 8 : 0;
        const double w = iconW + fm.horizontalAdvance(_title);
        double x = (width() - w) / 2;
        if (_busy) {
            p.setPen(QPen(titleColor, 2));
            p.drawArc(QRectF(x + 4, (height() - 16) / 2.0, 16, 16), 90 * 16, 270 * 16);
        } else if (_icon) {
            LineIcons::paint(p, *_icon, QRectF(x, (height() - kListRowIconBox) / 2.0, kListRowIconBox, kListRowIconBox),
                             _iconColor.isValid() ? _iconColor : titleColor);
        }
        p.setFont(titleFont);
        p.setPen(titleColor);
        p.drawText(QRectF(x + iconW, 0, w - iconW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, _title);
        return;
    }
    if (_icon) {
        LineIcons::paint(p, *_icon, QRectF(left, (height() - kListRowIconBox) / 2.0, kListRowIconBox, kListRowIconBox),
                         _iconColor.isValid() ? _iconColor : titleColor);
        left += kListRowIconBox + 14;
    }
    if (_close) {
        LineIcons::paint(p, LineIcon::close, QRectF(closeButtonRect()).adjusted(10, 10, -10, -10),
                         listPartsGreyColor(dark));
        right = closeButtonRect().left() - 4;
    }
    if (_value || _chevron) {
        LineIcons::paint(p, LineIcon::chevronRight, QRectF(right - 18, (height() - 18) / 2.0, 18, 18),
                         listPartsGreyColor(dark));
        right -= 24;
    }
    if (!_badge.isEmpty()) {
        const QFont badgeFont = theme::appFont(12, QFont::Medium);
        const double w = QFontMetricsF(badgeFont).horizontalAdvance(_badge) + 28;
        const QRectF pill(right - w, (height() - 24) / 2.0, w, 24);
        QColor green(0x34C759);
        QColor fill = green;
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(pill, 12, 12);
        p.setBrush(green);
        p.drawEllipse(QPointF(pill.left() + 11, pill.center().y()), 3, 3);
        p.setFont(badgeFont);
        p.setPen(green);
        p.drawText(pill.adjusted(18, 0, -6, 0), Qt::AlignCenter, _badge);
        right = pill.left() - 8;
    }
    if (_value && !_value->isEmpty()) {
        const QFont valueFont = theme::appFont(14);
        const QFontMetricsF fm(valueFont);
        const double w = std::min(fm.horizontalAdvance(*_value), (right - left) / 2);
        p.setFont(valueFont);
        p.setPen(listPartsGreyColor(dark));
        p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(*_value, Qt::ElideRight, w));
        right -= w + 8;
    }
    const double textWidth = std::max(0.0, right - left);
    if (_subtitle.isEmpty()) {
        p.setFont(titleFont);
        p.setPen(titleColor);
        p.drawText(QRectF(left, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, textWidth));
        return;
    }
    p.setFont(titleFont);
    p.setPen(titleColor);
    p.drawText(QRectF(left, 10, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, textWidth));
    p.setFont(smallFont);
    p.setPen(listPartsGreyColor(dark));
    p.drawText(QRectF(left, 34, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(smallFont).elidedText(_subtitle, Qt::ElideRight, textWidth));
}

SettingsSwitchRow::SettingsSwitchRow(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kListRowHeight);
}
void SettingsSwitchRow::setTitle(const QString &title) {
    _title = title;
    update();
}
void SettingsSwitchRow::setSubtitle(const QString &subtitle) {
    _subtitle = subtitle;
    setFixedHeight(_subtitle.isEmpty() ? kListRowHeight : kListRowTallHeight);
    update();
}
void SettingsSwitchRow::setValue(bool on) {
    _on = on;
    update();
}
void SettingsSwitchRow::setBusy(bool busy) {
    _busy = busy;
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}
QSize SettingsSwitchRow::sizeHint() const { return {300, _subtitle.isEmpty() ? kListRowHeight : kListRowTallHeight}; }

void SettingsSwitchRow::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && !_busy && rect().contains(event->position().toPoint()) && onChanged)
        onChanged(!_on);
}

void SettingsSwitchRow::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(width() - 16 - 51, (height() - 31) / 2.0, 51, 31);
    if (_busy) {
        p.setPen(QPen(QColor::fromRgba(theme::kAccent), 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(track.center().x() - 9, track.center().y() - 9, 18, 18), 90 * 16, 270 * 16);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(_on ? QColor::fromRgba(theme::kAccent)
                       : (dark ? QColor(0x39, 0x39, 0x3D) : QColor(0xE9, 0xE9, 0xEA)));
        p.drawRoundedRect(track, 15.5, 15.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(_on ? track.right() - 29 : track.left() + 2, track.top() + 2, 27, 27));
    }
    const double textWidth = std::max(0.0, track.left() - 12 - 16);
    const QFont titleFont = theme::appFont(15);
    const QFont smallFont = theme::appFont(13);
    p.setFont(titleFont);
    p.setPen(listPartsTextColor(dark));
    const QRectF titleBox = _subtitle.isEmpty() ? QRectF(16, 0, textWidth, height()) : QRectF(16, 10, textWidth, 24);
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(_title, Qt::ElideRight, textWidth));
    if (_subtitle.isEmpty()) return;
    p.setFont(smallFont);
    p.setPen(listPartsGreyColor(dark));
    p.drawText(QRectF(16, 34, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(smallFont).elidedText(_subtitle, Qt::ElideRight, textWidth));
}

} // namespace lirune
