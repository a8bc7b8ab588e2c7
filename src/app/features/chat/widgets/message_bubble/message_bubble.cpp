/*
 * Arranges one message row, paints it and routes taps and presses. The bubble's content is left to
 * the kind registered for the message type, while the row adds the sender's avatar, the reaction
 * chips and the spacing. Layout comes first, and painting and hit testing both read its
 * rectangles, which are relative to the row's origin. A hit found there is then passed to the tap
 * and press handlers. The kind is looked up again at each step, so a layout must be used with the
 * message it was made for.
 */
#include "features/chat/widgets/message_bubble/message_bubble.h"

#include "core/router/app_navigation.h"
#include "core/services/api/api_config.h"
#include "core/services/notification_sound_service.h"
#include "shared/widgets/avatar_painter.h"

#include <QHash>
#include <QPainter>
#include <cmath>

namespace lirune {

// The spec points at this object's message and callbacks instead of copying them, so it must not
// outlive the bubble. Each method builds a new one.
BubbleSpec MessageBubble::spec(bool dark) const {
    BubbleSpec s;
    s.message = &message;
    s.isFirstInGroup = isFirstInGroup;
    s.isLastInGroup = isLastInGroup;
    s.showSender = showSender;
    s.tone = bubbleTone(outgoingColor, incomingColor, message.isMine);
    s.dark = dark;
    s.quote = quote;
    s.callbacks = &callbacks;
    return s;
}

AvatarSpec MessageBubble::senderAvatar() const {
    AvatarSpec a;
    a.name = message.senderName;
    const QString url = message.senderAvatar.value_or(QString());
    a.imageUrl = url.isEmpty() ? QString() : ApiConfig::getMediaUrl(url);
    a.colorId = message.senderId;
    a.nicknameColor = message.senderNicknameColor.value_or(QString());
    a.size = kAvatarSize;
    return a;
}

MessageBubble::Layout MessageBubble::layout(double width, double screenWidth, bool dark, BubbleContext &ctx) const {
    Layout l;
    const bool mine = message.isMine;
    const bool avatarColumn = showsAvatarColumn();
    // The wider gap belongs to the outer edges of a group. Rows inside it sit closer together.
    const double top = isFirstInGroup ? kGroupGap : kInGroupGap;
    const double bottom = isLastInGroup ? kGroupGap : kInGroupGap;
    double left = kSidePadding;
    const double right = width - kSidePadding;
    // The column is reserved on every row that has one, even where no avatar is drawn, so the
    // bubbles of a group line up.
    if (avatarColumn) left += kAvatarSize + kAvatarGap;
    const double remaining = std::max(0.0, right - left);
    // The share of the screen caps the bubble in a wide list. With a screen width of 1000 that is
    // 700 beside an avatar and 750 without, and a narrower list limits it to the space left.
    const double columnMax = std::min(remaining, screenWidth * (avatarColumn ? 0.7 : 0.75));

    const BubbleSpec s = spec(dark);
    const BubbleKind &kind = BubbleKinds::forType(message.type);
    std::shared_ptr<const BubbleLayout> kl(kind.layout(s, columnMax, ctx));
    const QSizeF box = kl->size;
    double columnWidth = box.width();
    double columnHeight = box.height();
    if (!message.reactionList().isEmpty()) {
        l.chipsLayout = ReactionChips::layout(ReactionChips::group(message.reactionList()), columnMax, mine);
        // The column encloses both bubble and chips, so chips wider than the bubble widen it. Each
        // of the two still keeps to its own side edge.
        columnWidth = std::max(columnWidth, l.chipsLayout.size.width());
        columnHeight += ReactionChips::kTopGap + l.chipsLayout.size.height();
    }
    const double columnLeft = mine ? right - columnWidth : left;
    l.column = QRectF(columnLeft, top, columnWidth, columnHeight);
    l.bubble = QRectF(mine ? right - box.width() : left, top, box.width(), box.height());
    if (!l.chipsLayout.groups.isEmpty()) {
        l.chips = QRectF(mine ? right - l.chipsLayout.size.width() : left, l.bubble.bottom() + ReactionChips::kTopGap,
                         l.chipsLayout.size.width(), l.chipsLayout.size.height());
    }
    // Only the last row of a group shows the avatar, with its bottom on the column's bottom.
    if (avatarColumn && isLastInGroup) {
        l.avatar = QRectF(kSidePadding, top + columnHeight - kAvatarSize, kAvatarSize, kAvatarSize);
        l.avatarSpec = senderAvatar();
        l.avatarInitial = AvatarPainter::initialOf(l.avatarSpec.name);
        l.avatarGradient = AvatarPainter::gradientFor(l.avatarSpec);
    }
    const bool avatarShown = !l.avatar.isEmpty();
    l.size = QSizeF(width, top + std::max(columnHeight, avatarShown ? kAvatarSize : 0.0) + bottom);
    // Children align to their bottom edges: a column lower than the avatar moves down.
    if (avatarShown && columnHeight < kAvatarSize) {
        // For an avatar of 36 and a column of 30, everything in the column moves down by 6 and the
        // avatar returns to the top. Chips that were never set stay empty, because the shift
        // changes no width or height.
        const double shift = kAvatarSize - columnHeight;
        l.column.translate(0, shift);
        l.bubble.translate(0, shift);
        l.chips.translate(0, shift);
        l.avatar.moveTop(top);
    }
    l.kind = std::move(kl);
    return l;
}

namespace {

// A placeholder avatar (gradient and initial) as the rows draw it.
struct BubbleAvatarLook {
    QString initial;
    QRgb from = 0, to = 0;
    double size = 0;
    qreal dpr = 1;
    bool operator==(const BubbleAvatarLook &) const = default;
};
size_t qHash(const BubbleAvatarLook &k, size_t seed = 0) {
    return qHashMulti(seed, k.initial, k.from, k.to, k.size, k.dpr);
}

// The placeholder avatars of a list drawn once per look and size, then
// copied: their initial would be shaped on every paint.
QImage bubbleAvatarPlaceholder(const QString &initial, const AvatarGradient &g, double size, qreal dpr) {
    static QHash<BubbleAvatarLook, QImage> cache;
    // Colours and pixel ratio are part of the key, so another gradient or a screen with a
    // different scale gets its own image.
    const BubbleAvatarLook key{initial, g.first.rgba(), g.second.rgba(), size, dpr};
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    // Dropping everything once the count passes 128 keeps the cache bounded without tracking use.
    // Placeholders still on screen are simply drawn again.
    if (cache.size() > 128) cache.clear();
    // Rounded up so that no edge is cut off: 35 at ratio 1.25 is 43.75 and gets 44 pixels.
    QImage image(QSize(int(std::ceil(size * dpr)), int(std::ceil(size * dpr))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, which would show around the avatar's shape.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the cache.
        QPainter p(&image);
        AvatarPainter::paintPlaceholder(p, QRectF(0, 0, size, size), initial, g, std::nullopt);
    }
    cache.insert(key, image);
    return image;
}

} // namespace

void MessageBubble::paint(QPainter &p, const QPointF &origin, const Layout &l, bool dark, BubbleContext &ctx) const {
    if (!l.avatar.isEmpty()) {
        const QImage picture = ctx.avatarPicture(l.avatarSpec);
        // Until the context can supply a picture, the placeholder stands in, rendered for the
        // pixel ratio of the device being painted on.
        if (!picture.isNull()) {
            AvatarPainter::paintImage(p, l.avatar.translated(origin), picture, l.avatarSpec.borderRadius);
        } else {
            const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            p.drawImage(l.avatar.translated(origin).topLeft(),
                        bubbleAvatarPlaceholder(l.avatarInitial, l.avatarGradient, l.avatarSpec.size, dpr));
        }
    }
    const BubbleSpec s = spec(dark);
    BubbleKinds::forType(message.type).paint(p, origin + l.bubble.topLeft(), *l.kind, s, ctx);
    if (!l.chips.isEmpty()) ReactionChips::paint(p, l.chipsLayout, origin + l.chips.topLeft(), dark);
}

bool MessageBubble::animates(bool dark, BubbleContext &ctx) const {
    return BubbleKinds::forType(message.type).animates(spec(dark), ctx);
}

MessageBubble::Hit MessageBubble::hitTest(const Layout &l, const QPointF &pos) {
    Hit hit;
    // The avatar lies outside the column, so it has to be tested before the early return for
    // positions outside the column.
    if (!l.avatar.isEmpty() && l.avatar.contains(pos)) {
        hit.target = Hit::Target::avatar;
        return hit;
    }
    if (!l.column.contains(pos)) return hit;
    hit.target = Hit::Target::column;
    if (l.kind && l.bubble.contains(pos)) {
        // Spots are kept in the bubble's own coordinates, so its corner is subtracted first. A
        // position on the chips, or beside a bubble narrower than them, remains a plain column
        // hit.
        if (const BubbleSpot *spot = l.kind->spotAt(pos - l.bubble.topLeft())) {
            hit.target = Hit::Target::spot;
            hit.spot = *spot;
        }
    }
    return hit;
}

// The result tells whether the tap was used. The sender line and the quote are handled here for
// every kind, and other spots go to the kind. A quote without a handler, or a hit on the bare
// column, returns false.
bool MessageBubble::tap(const Hit &hit, bool dark, BubbleContext &ctx) const {
    const auto openSender = [&] {
        router::AppNavigation::openUserProfile(ctx.widget(), message.senderId, message.senderName,
                                               message.senderAvatar);
        return true;
    };
    switch (hit.target) {
    case Hit::Target::avatar: return openSender();
    case Hit::Target::spot:
        if (hit.spot.id == BubbleSpot::kSenderLine) return openSender();
        if (hit.spot.id == BubbleSpot::kQuote) {
            if (!callbacks.onReplyTap) return false;
            callbacks.onReplyTap();
            return true;
        }
        BubbleKinds::forType(message.type).activate(hit.spot.id, spec(dark), ctx);
        return true;
    case Hit::Target::column:
    case Hit::Target::none: break;
    }
    return false;
}

void MessageBubble::pressChanged(const Hit &hit, bool down, bool dark, BubbleContext &ctx) const {
    // Only ids from 0 upwards reach the kind, such as the wallet cards' single spot with id 0.
    if (hit.target != Hit::Target::spot || hit.spot.id < 0) return;
    BubbleKinds::forType(message.type).pressChanged(hit.spot.id, down, spec(dark), ctx);
}

bool MessageBubble::longPressAvatar() const {
    // Checked before the vibration, so a row without a mention handler gives no feedback and
    // reports the press as unused.
    if (!callbacks.onMention) return false;
    GlobalHaptics::medium();
    callbacks.onMention(message.senderId, message.senderName);
    return true;
}

} // namespace lirune
