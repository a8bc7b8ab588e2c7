#include "features/settings/widgets/selection_sheet.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/modal_route.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {
namespace {
constexpr int kSelectionTitleHeight = 56;
constexpr int kSelectionBottom = 24;
} // namespace

SelectionSheet::SelectionSheet(i18n::LiveText title, QList<SelectionOption> options, QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _options(std::move(options)) {
    setObjectName(QStringLiteral("selectionSheet"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(sizeHint().height());
}

int SelectionSheet::rowHeight(int index) const { return _options[index].subtitle.isEmpty() ? 52 : 64; }

QRect SelectionSheet::optionRect(int index) const {
    int top = kSelectionTitleHeight;
    for (int i = 0; i < index; ++i) top += rowHeight(i);
    return {0, top, width(), rowHeight(index)};
}

QSize SelectionSheet::sizeHint() const {
    int h = kSelectionTitleHeight + kSelectionBottom;
    for (int i = 0; i < _options.size(); ++i) h += rowHeight(i);
    return {360, h};
}

void SelectionSheet::choose(int index) {
    if (index < 0 || index >= _options.size()) return;
    const std::function<void()> action = _options[index].onTap;
    if (action) action();
    ui::ModalRoute::closeFrom(this);
}

void SelectionSheet::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < _options.size(); ++i) {
        if (optionRect(i).contains(event->position().toPoint())) {
            choose(i);
            return;
        }
    }
}

void SelectionSheet::paintEvent(QPaintEvent *) {
    const bool dark = theme::AppTheme::isDark();
    const QColor text = dark ? QColor(255, 255, 255, 222) : QColor(0, 0, 0, 222);
    const QColor hint = dark ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 110);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(theme::appFont(17, QFont::DemiBold));
    p.setPen(text);
    p.drawText(QRectF(0, 0, width(), kSelectionTitleHeight), Qt::AlignCenter, _title);
    for (int i = 0; i < _options.size(); ++i) {
        const QRect r = optionRect(i);
        const SelectionOption &o = _options[i];
        p.setFont(theme::appFont(16));
        p.setPen(text);
        if (o.subtitle.isEmpty()) {
            p.drawText(QRectF(24, r.top(), r.width() - 72, r.height()), Qt::AlignLeft | Qt::AlignVCenter, o.label);
        } else {
            p.drawText(QRectF(24, r.top() + 10, r.width() - 72, 24), Qt::AlignLeft | Qt::AlignVCenter, o.label);
            p.setFont(theme::appFont(13));
            p.setPen(hint);
            p.drawText(QRectF(24, r.top() + 34, r.width() - 72, 20), Qt::AlignLeft | Qt::AlignVCenter, o.subtitle);
        }
        if (o.selected)
            LineIcons::paint(p, LineIcon::check, QRectF(r.right() - 48, r.center().y() - 12, 24, 24),
                             QColor::fromRgba(theme::kAccent));
    }
}

} // namespace lirune
