/*
 * Tracks how far one chat row is shifted to the left, turns taps into actions and paints the
 * buttons that the shift uncovers. Drags write the offset directly, while every other move runs
 * through one animation from the current offset to a target. The offset, the open flag and the
 * confirmation flag together decide what a tap hits. A caller first asks for the target under the
 * pointer and then passes it to the tap handling. Deleting takes two taps, the first of which only
 * switches to the confirmation.
 */
#include "features/chat/widgets/chat_list/chat_row_swipe.h"

#include "core/theme/app_fonts.h"
#include "features/chat/providers/chat_item.h"
#include "features/chat/utils/chat_texts.h"
#include "shared/widgets/chat_list_icons.h"
#include "shared/widgets/haptic_feedback.h"

#include <QPainter>
#include <algorithm>

namespace lirune {

ChatRowSwipe::ChatRowSwipe(std::function<void()> repaint) : _repaint(std::move(repaint)) {
    _anim.setDuration(kAnimationMs);
    _anim.setCurves(ui::curves::easeOutCubic, ui::curves::easeOutCubic);
    _anim.onTick([this] {
        _offset = _from + (_to - _from) * _anim.curved();
        if (_repaint) _repaint();
    });
    _anim.onFinished([this](bool) {
        // Lands exactly on the target, whatever the last tick computed.
        _offset = _to;
        if (_repaint) _repaint();
    });
}

void ChatRowSwipe::dragUpdate(double dx) {
    if (_isConfirmingDelete) return;
    // A running animation would overwrite the offset that the finger sets.
    _anim.stop();
    // Moving left has a negative dx and opens the row: offset 100 with dx -30 gives 130.
    _offset = std::clamp(_offset - dx, 0.0, kOpen);
    if (_repaint) _repaint();
}

void ChatRowSwipe::dragEnd() {
    if (_isConfirmingDelete) return;
    // Exactly 140 still closes the row.
    if (_offset > kOpenBeyond) {
        animateTo(kOpen);
        _isOpen = true;
    } else {
        close();
    }
}

ChatRowSwipe::Target ChatRowSwipe::targetAt(double x, double width) const {
    // The content covers everything left of the uncovered strip, so a closed row has no buttons to
    // hit.
    if (_offset <= 0 || x < width - _offset) return Target::content;
    if (_isConfirmingDelete) return Target::confirmDelete;
    // The buttons stay in place while the content slides over them, so slots count from the fully
    // open position. In a row 400 wide they start at 120, and x = 200 gives 80 / 70, slot 1, mute.
    // The clamp keeps x = 400 in slot 3.
    const int slot = std::clamp(int((x - (width - kOpen)) / kButton), 0, 3);
    static constexpr Target kSlots[] = {Target::read, Target::mute, Target::pin, Target::deleteButton};
    return kSlots[slot];
}

std::optional<SwipeAction> ChatRowSwipe::tap(Target target, bool *opensChat) {
    *opensChat = false;
    switch (target) {
    case Target::content:
        // The offset check also catches a row that is still sliding shut: the tap closes it
        // instead of opening the chat.
        if (_isOpen || _isConfirmingDelete || _offset > 0) close();
        else *opensChat = true;
        return std::nullopt;
    case Target::read:
    case Target::mute:
    case Target::pin:
        HapticFeedback::medium();
        close();
        return target == Target::read ? SwipeAction::read
                                      : (target == Target::mute ? SwipeAction::mute : SwipeAction::pin);
    case Target::deleteButton:
        HapticFeedback::medium();
        _isConfirmingDelete = true;
        // From a fully open row this shrinks the gap from 280 to 161. Nothing is reported until
        // the confirmation itself is tapped.
        animateTo(kConfirm);
        return std::nullopt;
    case Target::confirmDelete:
        HapticFeedback::heavy();
        close();
        return SwipeAction::delete_;
    }
    return std::nullopt;
}

void ChatRowSwipe::close() {
    if (_isConfirmingDelete) {
        _isConfirmingDelete = false;
        // The four buttons must come back even if animateTo has no distance to cover and starts
        // nothing.
        if (_repaint) _repaint();
    }
    animateTo(0);
    _isOpen = false;
}

void ChatRowSwipe::animateTo(double target) {
    // Starting from the current offset lets a new move take over an unfinished one without a jump.
    _from = _offset;
    _to = target;
    if (_from == _to) {
        _anim.stop();
        return;
    }
    _anim.forward(0);
}

void ChatRowSwipe::paintButtons(QPainter &p, const QRect &row, const ChatItem &chat) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (_isConfirmingDelete) {
        // QRect::right() is the last pixel inside the row, so 1 is added to get the true edge.
        const QRectF box(row.right() + 1 - kConfirm, row.top(), kConfirm, row.height());
        p.fillRect(box, QColor(0xFF, 0x3B, 0x30));
        ChatListIcons::paint(p, ChatListIcon::binForever, QRectF(box.center().x() - 12, box.center().y() - 20, 24, 24),
                             Qt::white);
        p.setPen(Qt::white);
        p.setFont(theme::appFont(12, QFont::DemiBold));
        p.drawText(QRectF(box.left(), box.center().y() + 6, box.width(), 16), Qt::AlignCenter, chat_texts::text(u"delete"));
        p.restore();
        return;
    }
    struct Button {
        QString label;
        ChatListIcon icon;
        QColor color;
    };
    // The order must match kSlots in targetAt, or a tap would trigger a different button from the
    // one shown.
    const Button buttons[] = {
        {chat_texts::text(chat.unreadCount <= 0 ? u"chat_unread_short" : u"chat_read_short"), ChatListIcon::doubleTick,
         QColor(0x1E, 0x9A, 0xFE)},
        {chat_texts::text(chat.isMuted ? u"unmute" : u"mute"),
         chat.isMuted ? ChatListIcon::bellRing : ChatListIcon::bellOff, QColor(0xFF, 0x95, 0x00)},
        {chat_texts::text(chat.isPinned ? u"unpin" : u"pin"),
         chat.isPinned ? ChatListIcon::pinOutline : ChatListIcon::pin, QColor(0x8E, 0x8E, 0x93)},
        {chat_texts::text(u"delete"), ChatListIcon::bin, QColor(0xFF, 0x3B, 0x30)},
    };
    const QFont font = theme::appFont(11, QFont::Medium);
    for (int i = 0; i < 4; ++i) {
        const QRectF box(row.right() + 1 - kOpen + i * kButton, row.top(), kButton, row.height());
        p.fillRect(box, buttons[i].color);
        ChatListIcons::paint(p, buttons[i].icon, QRectF(box.center().x() - 11, box.center().y() - 20, 22, 22),
                             Qt::white);
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(QRectF(box.left(), box.center().y() + 6, box.width(), 14), Qt::AlignCenter, buttons[i].label);
    }
    p.restore();
}

} // namespace lirune
