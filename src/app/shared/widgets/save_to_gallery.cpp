#include "shared/widgets/save_to_gallery.h"

#include "core/i18n/current_texts.h"
#include "core/services/app_network_manager.h"
#include "core/theme/app_fonts.h"
#include "core/ui/modal_route.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>

namespace lirune {

namespace {
constexpr int kMargin = 12;
} // namespace

SaveToGalleryEntry::SaveToGalleryEntry() {
    setObjectName(QStringLiteral("saveToGalleryEntry"));
    setFixedHeight(kMargin + 52 + kMargin);
    setCursor(Qt::PointingHandCursor);
}

void SaveToGalleryEntry::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF2C2C2E));
    p.drawRoundedRect(card, 14, 14);
    LineIcons::paint(p, LineIcon::download, QRectF(card.left() + 16, card.center().y() - 12, 24, 24), Qt::white);
    p.setPen(Qt::white);
    p.setFont(theme::appFont(16));
    p.drawText(card.adjusted(56, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
               i18n::currentTexts().get(u"save_to_gallery"));
}

void SaveToGalleryEntry::mouseReleaseEvent(QMouseEvent *e) {
    if (rect().adjusted(kMargin, kMargin, -kMargin, -kMargin).contains(e->position().toPoint()))
        ui::ModalRoute::closeFrom(this, QStringLiteral("save"));
}

QNetworkAccessManager *saveToGalleryDownloads() {
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) nam = newAppNetworkManager();
    return nam.data();
}

} // namespace lirune
