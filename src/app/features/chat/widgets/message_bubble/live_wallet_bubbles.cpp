/*
 * Shows red packet and transfer messages as cards whose status is kept up to date in the row's
 * state. Layout, painting and taps all reach that state through one helper per kind, which starts
 * it on first use. Painting draws the record the state currently shows, and the state gets a
 * callback to repaint the row. A tap opens the detail sheet with the same record and fetches the
 * status again once the sheet has given its result.
 */
#include "features/chat/widgets/message_bubble/live_wallet_bubbles.h"

#include "features/chat/providers/message_item.h"
#include "features/chat/widgets/message_bubble/live_wallet_status.h"
#include "features/chat/widgets/message_bubble/red_packet_detail_sheet.h"
#include "features/chat/widgets/message_bubble/transfer_detail_sheet.h"
#include "features/chat/widgets/message_bubble/wallet_message_item.h"
#include "features/wallet/widgets/wallet_cards.h"
#include "shared/widgets/haptic_feedback.h"

#include <QPainter>

namespace lirune {

namespace {

// The kinds register at program start, when these objects are constructed.
const BubbleKinds::Registration redPacketBubbleRegistration({MessageItemType::redPacket},
                                                            [] { return std::make_unique<LiveRedPacketBubble>(); });
const BubbleKinds::Registration transferBubbleRegistration({MessageItemType::transfer},
                                                           [] { return std::make_unique<LiveTransferBubble>(); });

std::unique_ptr<BubbleLayout> walletCardLayout(double maxWidth) {
    auto l = std::make_unique<BubbleLayout>();
    // The card narrows with the view but keeps its height.
    l->size = QSizeF(std::min(kWalletCardSize.width(), maxWidth), kWalletCardSize.height());
    // The whole card is one spot. Transfer cards use this layout too, so both classes' kCardSpot
    // must have the same value for their taps to be recognised.
    l->spots.append({LiveRedPacketBubble::kCardSpot, QRectF(QPointF(0, 0), l->size)});
    return l;
}

// The row's state, started with the message's record on first use; it lives
// while the row is in or near the view.
LiveRedPacketStatus &redPacketStatusOf(const BubbleSpec &spec, BubbleContext &ctx) {
    auto &state = ctx.state<LiveRedPacketStatus>();
    // Only the first call starts the state; later calls return it as it is, so the message's
    // record is read here just once.
    if (!state.started()) state.start(redPacketOfMessage(*spec.message), currentWalletBubbleEnv(), ctx.repaintLater());
    return state;
}

LiveTransferStatus &transferStatusOf(const BubbleSpec &spec, BubbleContext &ctx) {
    auto &state = ctx.state<LiveTransferStatus>();
    if (!state.started()) state.start(transferOfMessage(*spec.message), currentWalletBubbleEnv(), ctx.repaintLater());
    return state;
}

} // namespace

std::unique_ptr<BubbleLayout> LiveRedPacketBubble::layout(const BubbleSpec &spec, double maxWidth,
                                                          BubbleContext &ctx) const {
    // Called for its effect: the state is already started when the row is laid out, before any
    // paint.
    redPacketStatusOf(spec, ctx);
    return walletCardLayout(maxWidth);
}

void LiveRedPacketBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &layout,
                                const BubbleSpec &spec, BubbleContext &ctx) const {
    paintRedPacketCard(p, QRectF(origin, layout.size), redPacketStatusOf(spec, ctx).shown());
}

void LiveRedPacketBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    if (spotId != kCardSpot) return;
    HapticFeedback::light();
    LiveRedPacketStatus &state = redPacketStatusOf(spec, ctx);
    // The row can leave the view and take its state along while the sheet is open. The
    // continuation holds only a reference to the state, so it must test this guard before touching
    // it.
    const auto alive = state.guard();
    RedPacketDetailSheet::show(ctx.widget(), state.shown(), spec.message->isMine, spec.message->senderAvatar,
                               currentWalletBubbleEnv())
        .then([alive, &state](const QVariant &) {
            // Fetched whatever the sheet returned, since the status may have changed while it was
            // open.
            if (alive) state.fetchStatus();
        });
}

std::unique_ptr<BubbleLayout> LiveTransferBubble::layout(const BubbleSpec &spec, double maxWidth,
                                                         BubbleContext &ctx) const {
    transferStatusOf(spec, ctx);
    return walletCardLayout(maxWidth);
}

void LiveTransferBubble::paint(QPainter &p, const QPointF &origin, const BubbleLayout &layout, const BubbleSpec &spec,
                               BubbleContext &ctx) const {
    // Unlike the red packet card, this one is also told whether the message is the user's own.
    paintTransferCard(p, QRectF(origin, layout.size), transferStatusOf(spec, ctx).shown(), spec.message->isMine);
}

void LiveTransferBubble::activate(int spotId, const BubbleSpec &spec, BubbleContext &ctx) const {
    if (spotId != kCardSpot) return;
    HapticFeedback::light();
    LiveTransferStatus &state = transferStatusOf(spec, ctx);
    // Guards the state reference captured below, which dangles once the row's state is gone.
    const auto alive = state.guard();
    TransferDetailSheet::show(ctx.widget(), state.shown(), spec.message->isMine, currentWalletBubbleEnv())
        .then([alive, &state](const QVariant &) {
            if (alive) state.fetchStatus();
        });
}

} // namespace lirune
