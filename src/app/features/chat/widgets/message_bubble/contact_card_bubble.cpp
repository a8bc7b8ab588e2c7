/*
 * Draws a message that carries another user's contact details as a tappable card. The layout step
 * measures the texts once and stores rectangles relative to the card's top left corner; the paint
 * step shifts them by the origin it is given, so both must use the same fonts and sizes. Colours
 * are taken from the spec while painting and are not kept in the layout. The tap area is added
 * only when the message names a user, and the tap handler repeats that test before it opens the
 * profile.
 */
#include "features/chat/widgets/message_bubble/contact_card_bubble.h"

#include "core/router/app_navigation.h"
#include "core/services/api/api_config.h"
#include "core/theme/app_fonts.h"
#include "features/chat/providers/message_item.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/bubble_path.h"
#include "features/chat/widgets/message_bubble/bubble_pieces.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "shared/widgets/avatar_painter.h"
#include "shared/widgets/colored_name_widget.h"
#include "shared/widgets/line_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace lirune {

namespace {

// Constructed at namespace scope, so the factory is registered for contact messages during static
// initialisation without anyone calling into this file.
const BubbleKinds::Registration contactCardBubbleRegistration({MessageItemType::contact},
                                                              [] { return std::make_unique<ContactCardBubble>(); });

constexpr double kCardPad = 12, kCardGap = 12, kCardChevron = 20;
constexpr double kCardNameSize = 16, kCardUserSize = 13, kCardEmojiSize = 18;
constexpr double kCardFooterPadV = 8, kCardFooterIcon = 14, kCardFooterLabelSize = 12;

struct ContactCardLayout final : BubbleLayout {
    QString name;
    QString username; // without "@"; empty: no line
    QRectF avatarRect;
    QRectF nameRect;
    QRectF emojiRect;
    QRectF userRect;
    QRectF chevronRect;
    double dividerY = 0;
    QRectF footerIconRect;
    QRectF footerLabelRect;
    BubbleTimeRow::Parts time;
    QPointF timeOrigin;
};

// Used both to measure the emoji in layout and to draw it in paint; a change in only one of them
// would make the glyph miss its rectangle. The emoji family comes first and the app's own font
// serves as fallback.
QFont cardEmojiFont() {
    QFont f = theme::appFont(kCardEmojiSize * 0.85);
    f.setFamilies({QString::fromLatin1(theme::kEmojiFamily), QString::fromLatin1(theme::kFontFamily)});
    return f;
}

// An absent or empty avatar URL must stay empty and not go through getMediaUrl, so that the spec
// says there is no picture. The name is the one shown on the card, fallback included.
AvatarSpec cardAvatar(const MessageItem &m) {
    AvatarSpec a;
    a.name = ContactCardBubble::displayName(m);
    const QString url = m.contactAvatar.value_or(QString());
    a.imageUrl = url.isEmpty() ? QString() : ApiConfig::getMediaUrl(url);
    a.colorId = m.contactUserId.value_or(QString());
    a.nicknameColor = m.contactNicknameColor.value_or(QString());
    a.size = ContactCardBubble::kAvatarSize;
    return a;
}

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

} // namespace

// The label, the avatar and the opened profile all take the name from here, so they agree on the
// fallback.
QString ContactCardBubble::displayName(const MessageItem &m) { return m.contactName.value_or(chat_texts::text(u"chat_user_fallback")); }

std::unique_ptr<BubbleLayout> ContactCardBubble::layout(const BubbleSpec &spec, double maxWidth, BubbleContext &) const {
    auto l = std::make_unique<ContactCardLayout>();
    const MessageItem &m = *spec.message;
    l->name = displayName(m);
    l->username = m.contactUsername.value_or(QString());
    const QString emoji = m.contactEmojiAvatar.value_or(QString());

    const QFontMetricsF nameFm(theme::appFont(kCardNameSize, QFont::DemiBold));
    const QFontMetricsF userFm(theme::appFont(kCardUserSize));
    // The width includes the 4 px gap before the emoji, so a card without one reserves neither
    // glyph nor gap.
    const double emojiW = emoji.isEmpty() ? 0 : 4 + QFontMetricsF(cardEmojiFont()).horizontalAdvance(emoji);
    const double userW = l->username.isEmpty() ? 0 : userFm.horizontalAdvance(QLatin1Char('@') + l->username);
    const double wantColumn = std::max(nameFm.horizontalAdvance(l->name) + emojiW, userW);

    l->time = BubbleTimeRow::of(m, false);
    const QSizeF ts = BubbleTimeRow::size(l->time);
    const QFontMetricsF footFm(theme::appFont(kCardFooterLabelSize));
    const QString footLabel = chat_texts::text(u"chat_contact_card");
    // The narrowest footer that holds icon, label and time, with 12 px kept between label and
    // time.
    const double footW = kCardPad + kCardFooterIcon + 4 + footFm.horizontalAdvance(footLabel) + 12 + ts.width() + kCardPad;

    // Everything in the upper row except the text column: 12 + 48 + 12 + 8 + 20 + 12 = 112.
    const double fixed = kCardPad + kAvatarSize + kCardGap + 8 + kCardChevron + kCardPad;
    // The wider of footer and upper row decides, capped by both limits. A 100 px name with a
    // shorter user name asks for 112 + 100 = 212; a 200 px name asks for 312 and is cut to 260,
    // which leaves a column of 148.
    const double width =
        std::ceil(std::min({kMaxWidth, maxWidth, std::max(footW, fixed + wantColumn)}));
    // A very small maxWidth could make this negative, hence the floor at zero.
    const double columnW = std::max(0.0, width - fixed);

    const double nameH = kCardNameSize * 1.3, userH = kCardUserSize * 1.3;
    // With a user name the text is 20.8 + 2 + 16.9 = 39.7 high, less than the 48 of the avatar, so
    // the avatar sets the row's height and the text starts 4.15 below the padding. Without one the
    // 20.8 high name is centred alone.
    const double textH = nameH + (l->username.isEmpty() ? 0 : 2 + userH);
    const double upperH = std::max(kAvatarSize, textH);
    l->avatarRect = QRectF(kCardPad, kCardPad + (upperH - kAvatarSize) / 2, kAvatarSize, kAvatarSize);
    const double colX = kCardPad + kAvatarSize + kCardGap;
    const double colY = kCardPad + (upperH - textH) / 2;
    // The emoji keeps its full width and the name gives way; paint elides it to what is left.
    const double nameW = std::min(columnW - emojiW, nameFm.horizontalAdvance(l->name));
    l->nameRect = QRectF(colX, colY, std::max(0.0, nameW), nameH);
    // Sits right after the name as shown, not at the column's end; the 4 px gap is taken off again
    // because emojiW contains it.
    if (!emoji.isEmpty()) l->emojiRect = QRectF(colX + nameW + 4, colY, emojiW - 4, nameH);
    if (!l->username.isEmpty()) l->userRect = QRectF(colX, colY + nameH + 2, columnW, userH);
    l->chevronRect = QRectF(width - kCardPad - kCardChevron, kCardPad + (upperH - kCardChevron) / 2, kCardChevron,
                            kCardChevron);
    // For a 48 px row this is 12 + 48 + 12 = 72, and the footer content then starts at 72 + 0.5 +
    // 8 = 80.5, the 0.5 being the line's thickness.
    l->dividerY = kCardPad + upperH + kCardPad;
    const double footY = l->dividerY + 0.5 + kCardFooterPadV;
    // The tallest of the three sets the footer's height, and each is centred in it.
    const double footH = std::max({kCardFooterIcon, footFm.height(), ts.height()});
    l->footerIconRect = QRectF(kCardPad, footY + (footH - kCardFooterIcon) / 2, kCardFooterIcon, kCardFooterIcon);
    l->footerLabelRect = QRectF(kCardPad + kCardFooterIcon + 4, footY, footFm.horizontalAdvance(footLabel) + 1, footH);
    l->timeOrigin = QPointF(width - kCardPad - ts.width(), footY + (footH - ts.height()) / 2);
    l->size = QSizeF(width, std::ceil(footY + footH + kCardFooterPadV));
    // Without a user id there is nothing to open, so the card gets no tap area at all.
    if (m.contactUserId && !m.contactUserId->isEmpty()) l->spots.append({kCardSpot, QRectF(QPointF(0, 0), l->size)});
    return l;
}

// The cast needs a layout made by this class's own layout method; any other BubbleLayout would be
// undefined behaviour.
void ContactCardBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &base, const BubbleSpec &spec,
                              BubbleContext &ctx) const {
    const auto &l = static_cast<const ContactCardLayout &>(base);
    const MessageItem &m = *spec.message;
    const QColor text = spec.tone.text;
    const QRectF box(origin, l.size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline =
        roundedBubblePath(box, bubbleCorners(spec.tone.isMine, spec.isFirstInGroup, spec.isLastInGroup));
    BubbleBackgroundPainter::paintShadow(p, outline);
    p.setPen(Qt::NoPen);
    p.setBrush(spec.tone.fill);
    p.drawPath(outline);

    const AvatarSpec avatar = cardAvatar(m);
    AvatarPainter::paint(p, l.avatarRect.translated(origin), avatar, ctx.avatarPicture(avatar));

    const QFont nameFont = theme::appFont(kCardNameSize, QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(ColoredNameWidget::colorFor(m.contactNicknameColor.value_or(QString()), text, spec.dark));
    // The rectangle of an unshortened name is exactly as wide as its measured advance, so the
    // extra half pixel keeps rounding from eliding a name that fits.
    p.drawText(l.nameRect.translated(origin), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(l.name, Qt::ElideRight, l.nameRect.width() + 0.5));
    if (!l.emojiRect.isEmpty()) {
        p.setFont(cardEmojiFont());
        p.drawText(l.emojiRect.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, m.contactEmojiAvatar.value_or(QString()));
    }
    // An empty rectangle means there is no user name or no room for one, so no separate flag is
    // needed.
    if (!l.userRect.isEmpty()) {
        const QFont userFont = theme::appFont(kCardUserSize);
        p.setFont(userFont);
        p.setPen(withAlpha(text, 0.6));
        p.drawText(l.userRect.translated(origin), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(userFont).elidedText(QLatin1Char('@') + l.username, Qt::ElideRight, l.userRect.width()));
    }
    LineIcons::paint(p, LineIcon::chevronRight, l.chevronRect.translated(origin), withAlpha(text, 0.4));

    p.setPen(QPen(withAlpha(text, 0.1), 0.5));
    p.drawLine(QPointF(box.left(), box.top() + l.dividerY), QPointF(box.right(), box.top() + l.dividerY));

    LineIcons::paint(p, LineIcon::contactCard, l.footerIconRect.translated(origin), withAlpha(text, 0.5));
    p.setFont(theme::appFont(kCardFooterLabelSize));
    p.setPen(withAlpha(text, 0.5));
    p.drawText(l.footerLabelRect.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, chat_texts::text(u"chat_contact_card"));
    p.restore();
    // Drawn after restore, so the time row starts from the caller's painter state and not from the
    // footer's font and pen.
    BubbleTimeRow::paint(p, origin + l.timeOrigin, l.time, spec.tone.time, spec.tone.time);
}

// The id is tested again because it is dereferenced below, whichever spot id the caller passes.
void ContactCardBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    const MessageItem &m = *spec.message;
    if (spotId != kCardSpot || !m.contactUserId || m.contactUserId->isEmpty()) return;
    router::AppNavigation::openUserProfile(ctx.widget(), *m.contactUserId, displayName(m), m.contactAvatar);
}

// Only own messages can ask for animation, and then only while their status icon is an animated
// one.
bool ContactCardBubble::animates(const BubbleSpec &spec, BubbleContext &) const {
    return spec.message->isMine && StatusIcon::animates(spec.message->status);
}

} // namespace lirune
