#pragma once

#include "core/ui/animation.h"
#include "features/chat/widgets/chat_list/swipe_action.h"

#include <QRect>
#include <functional>
#include <optional>

class QPainter;

namespace lirune {

struct ChatItem;

// The swipe of one mobile chat row: how far its content is shifted left to
// show the four action buttons (read, mute, pin, delete) behind it, and the
// delete confirmation that replaces them. Drags move the content at once;
// releasing beyond half the buttons' width opens the row, otherwise it
// closes; other moves animate over 200 ms.
class ChatRowSwipe {
public:
    static constexpr double kOpen = 280;        // four buttons of 70 px
    static constexpr double kOpenBeyond = 140;  // a release further than this opens
    static constexpr double kConfirm = 161;     // the delete confirmation's width
    static constexpr int kButton = 70;
    static constexpr qint64 kAnimationMs = 200;

    // What a tap on a row hits.
    enum class Target { content, read, mute, pin, deleteButton, confirmDelete };

    explicit ChatRowSwipe(std::function<void()> repaint);

    double offset() const { return _offset; }
    bool isOpen() const { return _isOpen; }
    bool isConfirmingDelete() const { return _isConfirmingDelete; }
    bool isAnimating() const { return _anim.isRunning(); }

    // The pointer moved by dx (positive: to the right).
    void dragUpdate(double dx);
    void dragEnd();
    // The part of a row `width` wide under x.
    Target targetAt(double x, double width) const;
    // A tap on `target`: what the row reports (tap on the content of a
    // closed row: none, and `opensChat` is set).
    std::optional<SwipeAction> tap(Target target, bool *opensChat);
    void close();

    // The buttons behind the content, right-aligned in `row`.
    void paintButtons(QPainter &p, const QRect &row, const ChatItem &chat) const;

private:
    void animateTo(double target);

    std::function<void()> _repaint;
    double _offset = 0;
    bool _isOpen = false;
    bool _isConfirmingDelete = false;
    double _from = 0;
    double _to = 0;
    ui::Animator _anim;
};

} // namespace lirune
