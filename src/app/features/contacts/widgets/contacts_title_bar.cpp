/*
 * Paints the bar in layers: the backdrop callback's picture, blurred, then a veil in the surface
 * colour, then the title.
 */
#include "features/contacts/widgets/contacts_title_bar.h"

#include "core/i18n/current_texts.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/glass_pieces.h"

#include <QPainter>

namespace lirune {

ContactsTitleBar::ContactsTitleBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("contactsTitleBar"));
    setFixedHeight(kHeight);
}

QString ContactsTitleBar::title() { return i18n::currentTexts().get(u"contacts"); }

void ContactsTitleBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const auto &t = theme::AppTheme::active();
    if (_backdrop) {
        QImage behind(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; the fill covers what the backdrop leaves unpainted.
        behind.fill(t.colors.surface);
        {
            // The inner scope ends this painter before the image is read for the blur.
            QPainter bp(&behind);
            _backdrop(bp, rect());
        }
        p.drawImage(0, 0, GlassPieces::blurBehind(behind));
    }
    QColor veil = t.colors.surface;
    // Without a backdrop the veil is opaque and serves as the plain background.
    veil.setAlpha(_backdrop ? kVeilAlpha : 255);
    p.fillRect(rect(), veil);
    p.setFont(theme::appFont(24, QFont::Bold));
    p.setPen(t.colors.onSurface);
    p.drawText(QRect(16, 0, width() - 80, height()), Qt::AlignLeft | Qt::AlignVCenter, title());
}

} // namespace lirune
