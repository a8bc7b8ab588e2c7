/*
 * Replaces the scroll bars of the platform style with a thin handle over the content and leaves
 * other controls to QProxyStyle. handleRect is the single source of the handle's geometry: drawing
 * uses it directly, and hit testing reaches it through subControlRect, so what is seen and what is
 * clicked stay together. The metrics and hints make scroll areas lay the bars over their viewport.
 * Polishing a widget also hands it to PaddingFit.
 */
#include "core/theme/theme_style.h"

#include "core/theme/app_theme.h"
#include "core/theme/padding_fit.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionSlider>

namespace lirune::theme {
namespace {

// Gives null when the option is of another kind; the callers then fall back to the base style.
const QStyleOptionSlider *sliderOption(const QStyleOptionComplex *option) {
    return qstyleoption_cast<const QStyleOptionSlider *>(option);
}

// The handle's place along the whole bar: no arrow buttons, the track is the bar.
QRect handleRect(const QStyleOptionSlider &o) {
    const bool horizontal = o.orientation == Qt::Horizontal;
    const int length = horizontal ? o.rect.width() : o.rect.height();
    const int range = o.maximum - o.minimum;
    // With nothing to scroll the handle fills the bar.
    int handle = length;
    if (range > 0) {
        const qint64 page = std::max(1, o.pageStep);
        // The handle's share of the bar is the page's share of the content. A 400 px bar with
        // range 0 to 1600 and page 400 gives 400 * 400 / 2000 = 80 px. The product is taken in 64
        // bits because long documents could overflow an int.
        handle = int(qint64(length) * page / (qint64(range) + page));
        // A huge range would shrink the handle to a few pixels, so 32 px is the floor. On a bar
        // shorter than that the floor drops to the bar's length, since std::clamp needs its lower
        // bound not to exceed the upper.
        handle = std::clamp(handle, std::min(ThemeStyle::kMinHandleLength, length), length);
    }
    // The handle travels over what it leaves free: in the example above, value 800 of 1600 lies at
    // half of 320, so 160 px.
    const int pos = QStyle::sliderPositionFromValue(o.minimum, o.maximum, o.sliderPosition, length - handle,
                                                    o.upsideDown);
    return horizontal ? QRect(o.rect.left() + pos, o.rect.top(), handle, o.rect.height())
                      : QRect(o.rect.left(), o.rect.top() + pos, o.rect.width(), handle);
}

} // namespace

ThemeStyle::ThemeStyle() : QProxyStyle() {}

void ThemeStyle::install() {
    // setStyle hands ownership to the application, which may delete the style later; the QPointer
    // then turns null instead of dangling.
    static QPointer<QStyle> installed;
    if (installed && QApplication::style() == installed) return;
    auto *style = new ThemeStyle();
    installed = style;
    QApplication::setStyle(style);
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const {
    switch (hint) {
    case SH_ScrollBar_Transient:
        return 1; // the scroll area lays its bars over the viewport
    case SH_ScrollBar_ContextMenu:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

// Overlap has to equal the extent, with no spacing, or the bars would take room from the viewport.
int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return kMinHandleLength;
    case PM_ScrollView_ScrollBarSpacing:
        return 0;
    case PM_ScrollView_ScrollBarOverlap:
        return kScrollBarExtent; // the whole bar lies over the viewport
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                 const QWidget *widget) const {
    const QStyleOptionSlider *o = control == CC_ScrollBar ? sliderOption(option) : nullptr;
    if (!o) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect handle = handleRect(*o);
    const bool horizontal = o->orientation == Qt::Horizontal;
    switch (sub) {
    case SC_ScrollBarGroove:
        return o->rect;
    case SC_ScrollBarSlider:
        return handle;
    // The two page areas fill the bar on either side of the handle. With the handle at 160 to 239
    // on a 400 px bar they cover 0 to 159 and 240 to 399. At either end of the travel one of them
    // is empty and contains no point.
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(o->rect.topLeft(), QPoint(handle.left() - 1, o->rect.bottom()))
                          : QRect(o->rect.topLeft(), QPoint(o->rect.right(), handle.top() - 1));
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(QPoint(handle.right() + 1, o->rect.top()), o->rect.bottomRight())
                          : QRect(QPoint(o->rect.left(), handle.bottom() + 1), o->rect.bottomRight());
    default:
        return {}; // no arrow buttons, no first/last buttons
    }
}

// Tests the full width of the bar, not just the narrower painted handle, which makes the handle
// easier to grab.
QStyle::SubControl ThemeStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                     const QPoint &pos, const QWidget *widget) const {
    const QStyleOptionSlider *o = control == CC_ScrollBar ? sliderOption(option) : nullptr;
    if (!o) return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    if (!o->rect.contains(pos)) return SC_None;
    for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(pos)) return sub;
    return SC_None;
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const {
    const QStyleOptionSlider *o = control == CC_ScrollBar ? sliderOption(option) : nullptr;
    if (!o) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (o->maximum <= o->minimum) return;
    const bool horizontal = o->orientation == Qt::Horizontal;
    // The second condition keeps the handle wide during a drag, even when the pointer has left the
    // bar.
    const bool active = (o->state & State_MouseOver) || (o->activeSubControls & SC_ScrollBarSlider &&
                                                          o->state & State_Sunken);
    // The handle grows inwards only: on a vertical bar spanning x 0 to 9 it covers 2 to 7 normally
    // and 0 to 7 when active. Its ends are drawn 2 px short, while the clickable length stays
    // whole.
    const int thickness = active ? kHandleHoverWidth : kHandleWidth;
    QRect handle = handleRect(*o);
    // The handle keeps 2 px from the outer edge, the rest of the bar stays see-through.
    if (horizontal) handle = QRect(handle.left() + 2, o->rect.bottom() - 1 - thickness, handle.width() - 4, thickness);
    else handle = QRect(o->rect.right() - 1 - thickness, handle.top() + 2, thickness, handle.height() - 4);
    // Read at each paint, so a theme change shows with the next repaint.
    QColor color = AppTheme::active().colors.onSurface;
    color.setAlphaF(active ? 0.45 : 0.28);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(handle), thickness / 2.0, thickness / 2.0);
    painter->fillPath(path, color);
    painter->restore();
}

void ThemeStyle::polish(QWidget *widget) {
    QProxyStyle::polish(widget);
    // Polishing reaches widgets of all kinds; watch ignores those that are neither fields nor push
    // buttons.
    PaddingFit::watch(widget);
}

} // namespace lirune::theme
