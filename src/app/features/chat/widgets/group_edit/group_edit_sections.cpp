#include "features/chat/widgets/group_edit/group_edit_sections.h"

#include "core/i18n/live_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lirune {

SwitchRow::SwitchRow(std::optional<LineIcon> icon, i18n::LiveText title, i18n::LiveText subtitle, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _title(std::move(title)), _subtitle(std::move(subtitle)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(64);
}

void SwitchRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::AppTheme::isDark();
    const QColor accent = QColor::fromRgba(theme::kAccent);
    int left = 16;
    if (_icon) {
        LineIcons::paint(p, *_icon, QRectF(16, (height() - 24) / 2.0, 24, 24), accent);
        left = 56;
    }
    const int right = width() - 16 - 50 - 12;
    p.setFont(theme::appFont(16));
    p.setPen(dark ? QColor(Qt::white) : QColor(0x22, 0x22, 0x22));
    p.drawText(QRect(left, height() / 2 - 22, right - left, 22), Qt::AlignLeft | Qt::AlignVCenter, _title);
    p.setFont(theme::appFont(13));
    p.setPen(QColor::fromRgba(theme::kGrey));
    p.drawText(QRect(left, height() / 2 + 1, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(_subtitle, Qt::ElideRight, right - left));
    const QRectF track(width() - 16 - 50, (height() - 30) / 2.0, 50, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? accent : (dark ? QColor(0x48, 0x48, 0x4A) : QColor(0xE0, 0xE0, 0xE0)));
    p.drawRoundedRect(track, 15, 15);
    const double knobX = isChecked() ? track.right() - 27 : track.left() + 3;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(knobX, track.top() + 3, 24, 24));
}

EditSection::EditSection(i18n::LiveText caption, QWidget *parent)
    : QWidget(parent), _caption(new QLabel(this)), _box(new QWidget(this)), _body(new QVBoxLayout(_box)) {
    i18n::LiveTexts::of(this)->bindTo(_caption, std::move(caption), &QLabel::setText);
    _caption->setFont(theme::appFont(13, QFont::Medium));
    _caption->setStyleSheet(QStringLiteral("color: #8A8A8A;"));
    _caption->setTextFormat(Qt::PlainText);
    _box->setObjectName(QStringLiteral("editSectionBox"));
    _box->setAttribute(Qt::WA_StyledBackground);
    _box->setStyleSheet(QStringLiteral("#editSectionBox { background: %1; border-radius: 12px; }")
                            .arg(theme::AppTheme::isDark() ? QStringLiteral("#1C1C1E") : QStringLiteral("#FFFFFF")));
    _body->setContentsMargins(0, 4, 0, 4);
    _body->setSpacing(0);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(8);
    column->addWidget(_caption);
    column->addWidget(_box);
}

QString EditSection::caption() const { return _caption->text(); }

} // namespace lirune
