/*
 * Builds and runs the popup card above the attach button. `open()` turns the button's position
 * into overlay coordinates, and the constructor fills the card with one row per entry. A click on
 * a row runs a closure that dismisses the menu and then calls the entry's action; a press outside
 * the card just dismisses it. `_appear` drives both the card's opacity and, through `_place()`,
 * its vertical offset from the resting position that `cardRect()` computes.
 */
#include "features/chat/widgets/attachments/desktop_attach_menu.h"

#include "core/theme/app_fonts.h"
#include "core/ui/overlay_host.h"
#include "features/chat/utils/chat_texts.h"
#include "shared/widgets/line_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace lirune {
namespace {

// The shapes are laid out on a 24 × 24 grid that is scaled to `box`. The rows pass an 18 px box,
// so the scale is 0.75 and the 2.0 pen comes out 1.5 px wide. The picture icon returns before
// `save()`, which keeps save and restore paired.
void paintAttachIcon(QPainter &p, DeskAttachData::Icon icon, const QRectF &box, const QColor &color) {
    if (icon == DeskAttachData::Icon::picture) {
        LineIcons::paint(p, LineIcon::image, box, color);
        return;
    }
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case DeskAttachData::Icon::document: {
        QPainterPath page;
        page.moveTo(6, 3);
        page.lineTo(14, 3);
        page.lineTo(19, 8);
        page.lineTo(19, 21);
        page.lineTo(6, 21);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(14, 3), QPointF(14, 8));
        p.drawLine(QPointF(14, 8), QPointF(19, 8));
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(16, 17));
        break;
    }
    case DeskAttachData::Icon::gift:
        p.drawRect(QRectF(4, 10, 16, 11));
        p.drawRect(QRectF(3, 7, 18, 3));
        p.drawLine(QPointF(12, 7), QPointF(12, 21));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This loop of the bow leaves its lower right quarter open, the next one its lower left,
        // and they meet at (12, 5.5).
        p.drawArc(QRectF(7, 3, 5, 5), 0, 270 * 16);
        p.drawArc(QRectF(12, 3, 5, 5), -90 * 16, 270 * 16);
        break;
    case DeskAttachData::Icon::wallet:
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2.5, 2.5);
        p.drawLine(QPointF(5, 6), QPointF(16, 3));
        p.drawRoundedRect(QRectF(14, 11, 7, 4), 1.5, 1.5);
        break;
    case DeskAttachData::Icon::picture: break;
    }
    p.restore();
}

// One row: a tinted 32 px tile with the icon, the label, a faint hover band.
class DesktopAttachMenuItem final : public QWidget {
public:
    DesktopAttachMenuItem(DeskAttachData data, bool dark, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), data(std::move(data)), isDark(dark), onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("attachMenuItem"));
        // The parameter `data` has already been moved from and hides the member, so `this->data`
        // is needed to read the label.
        setAccessibleName(this->data.label);
        setFixedHeight(DesktopAttachMenu::kRowHeight);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        _hover.setDuration(120);
        _hover.onTick([this] { update(); });
    }
    DeskAttachData data;
    bool isDark = false;
    std::function<void()> onTap;
    bool _hovering = false;

protected:
    void enterEvent(QEnterEvent *) override {
        _hovering = true;
        _hover.forward();
    }
    void leaveEvent(QEvent *) override {
        _hovering = false;
        _hover.reverse();
    }
    // Acts on release, so a press that is dragged off the row before letting go does nothing.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double h = _hover.value();
        if (h > 0) {
            QColor band = isDark ? QColor(255, 255, 255) : QColor(0, 0, 0);
            // The animation value scales the band's alpha: halfway through in the dark theme it is
            // 0.08 × 0.5 = 0.04.
            band.setAlphaF((isDark ? 0.08 : 0.05) * h);
            p.setPen(Qt::NoPen);
            p.setBrush(band);
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        const QRectF tile(10, (height() - 32) / 2.0, 32, 32);
        QColor tint = data.color;
        tint.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(tile, 8, 8);
        paintAttachIcon(p, data.icon, QRectF(tile.center() - QPointF(9, 9), QSizeF(18, 18)), data.color);
        p.setFont(theme::appFont(14, QFont::Medium));
        p.setPen(isDark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E));
        p.drawText(QRectF(tile.right() + 12, 0, width() - tile.right() - 12, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, data.label);
    }

private:
    ui::Animator _hover;
};

class AttachMenuCard final : public QWidget {
public:
    AttachMenuCard(bool dark, QWidget *parent) : QWidget(parent), dark(dark) {
        setObjectName(QStringLiteral("attachMenuCard"));
    }
    bool dark;
    // Written on each tick of the menu's opening animation and applied to the fill and border
    // painted here.
    double opacity = 1.0;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        p.setPen(QPen(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 20), 1));
        p.setBrush(dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white));
        // The half-pixel inset centres the 1 px border on whole pixels and keeps it from being cut
        // off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

} // namespace

// The order here is the order of the rows. Outside private chats `redPacket` and `transfer` are
// dropped unused, so the card has two rows instead of four.
QList<DeskAttachData> DesktopAttachMenu::entries(bool isPrivate, std::function<void()> media,
                                                 std::function<void()> file, std::function<void()> redPacket,
                                                 std::function<void()> transfer) {
    QList<DeskAttachData> out;
    out.append({DeskAttachData::Icon::picture, QColor(0x1E, 0x9A, 0xFE), chat_texts::text(u"chat_attach_media"), std::move(media)});
    out.append({DeskAttachData::Icon::document, QColor(0x34, 0xC7, 0x59), chat_texts::text(u"file"), std::move(file)});
    if (isPrivate) {
        out.append({DeskAttachData::Icon::gift, QColor(0xFF, 0x3B, 0x30), chat_texts::text(u"chat_red_packet"), std::move(redPacket)});
        out.append({DeskAttachData::Icon::wallet, QColor(0xFF, 0x95, 0x00), chat_texts::text(u"chat_transfer"), std::move(transfer)});
    }
    return out;
}

// Four entries give a height of 2 × 6 + 4 × 44 = 188. With an overlay 1000 wide and a button at
// left 900, top 700, the card would end at 1120, past 992, so left becomes 772; its bottom is 692
// and its top 504.
QRect DesktopAttachMenu::cardRect(const QRect &button, const QSize &overlay, int entryCount) {
    const int height = 2 * kPadding + entryCount * kRowHeight;
    int left = button.left();
    if (left + kWidth > overlay.width() - kEdge) left = overlay.width() - kWidth - kEdge;
    // Checked last so that the left margin wins when the overlay is too narrow for both margins.
    if (left < kEdge) left = kEdge;
    const int bottom = button.top() - kEdge; // distance from the overlay's bottom: height − top + 8
    return QRect(left, bottom - height, kWidth, height);
}

// The menu deletes itself after `dismiss()`, so a caller that keeps the returned pointer longer
// needs a guard such as QPointer.
DesktopAttachMenu *DesktopAttachMenu::open(QWidget *attachButton, QList<DeskAttachData> entries, bool dark) {
    ui::OverlayHost *host = attachButton ? ui::OverlayHost::of(attachButton) : nullptr;
    if (!host || !host->widget() || !attachButton->isVisible() || attachButton->width() <= 0 ||
        host->widget()->width() <= 0)
        return nullptr;
    const QRect button(attachButton->mapTo(host->widget(), QPoint(0, 0)), attachButton->size());
    auto *menu = new DesktopAttachMenu(host->widget(), button, std::move(entries), dark);
    host->insert(menu);
    menu->show();
    menu->_appear.forward(0);
    return menu;
}

DesktopAttachMenu::DesktopAttachMenu(QWidget *host, QRect button, QList<DeskAttachData> entries, bool dark)
    : QWidget(host), _button(button), _count(int(entries.size())) {
    setObjectName(QStringLiteral("desktopAttachMenu"));
    auto *card = new AttachMenuCard(dark, this);
    _card = card;
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, dark ? 90 : 40));
    card->setGraphicsEffect(shadow);
    int y = kPadding;
    for (DeskAttachData &d : entries) {
        // Copied before `d` is moved into the row below; the closure could not read it from `d`
        // afterwards.
        std::function<void()> action = d.onTap;
        QPointer<DesktopAttachMenu> self(this);
        auto *row = new DesktopAttachMenuItem(std::move(d), dark, [self, action] {
            // Dismissing first takes the menu off the screen before the action opens anything of
            // its own. The row and this closure are still alive at that point because the deletion
            // is deferred.
            if (self) self->dismiss();
            if (action) action();
        }, card);
        // Rows are stacked by hand, without a layout: the first at y 6, the second at y 50, each
        // 208 wide. The sum must agree with the height in `cardRect()`.
        row->setGeometry(kPadding, y, kWidth - 2 * kPadding, kRowHeight);
        y += kRowHeight;
    }
    _appear.setDuration(140);
    _appear.setCurves(ui::curves::easeOutCubic);
    _appear.onTick([this, card] {
        card->opacity = _appear.curved();
        _place();
        card->update();
    });
    // Start transparent and in place, so that nothing shows at full strength before the first
    // tick.
    card->opacity = 0.0;
    _place();
}

QList<QWidget *> DesktopAttachMenu::rows() const {
    QList<QWidget *> out;
    // Children come in creation order, which is the row order. The name filter leaves out the
    // others, such as the shadow effect.
    for (QObject *o : _card->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && w->objectName() == QLatin1String("attachMenuItem")) out << w;
    return out;
}

// `deleteLater()` instead of `delete`, because this is called from inside the menu's own mouse
// handlers and from a row's click closure.
void DesktopAttachMenu::dismiss() {
    hide();
    deleteLater();
}

void DesktopAttachMenu::_place() {
    // Falls back to the parent's size as long as this layer has an empty one.
    QRect r = cardRect(_button, size().isEmpty() && parentWidget() ? parentWidget()->size() : size(), _count);
    // The card starts 6 px below its resting place and rises: at a curved value of 0.5 it is still
    // 3 px low, at 1 the offset is gone.
    r.translate(0, qRound(6 * (1.0 - _appear.curved())));
    _card->setGeometry(r);
}

void DesktopAttachMenu::mousePressEvent(QMouseEvent *event) {
    // The rows don't handle presses, so a press on one travels up to here; without the geometry
    // check it would close the menu before the release could count as a click.
    if (!_card->geometry().contains(event->position().toPoint())) dismiss();
}

void DesktopAttachMenu::resizeEvent(QResizeEvent *) { _place(); }

} // namespace lirune
