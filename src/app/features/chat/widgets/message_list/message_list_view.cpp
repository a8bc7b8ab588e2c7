/*
 * Shows chat messages as a virtual list in which row 0 and the last row are padding and message
 * index i sits at row i + 1, newest first. The inner adapter turns the row set into heights and
 * pixels: measuring, painting and hit testing share one cached layout per row key, and a change
 * that affects layout drops the cached entries before the view is told to measure again. Arrivals,
 * highlight flashes, check circles and moving bubbles share one frame subscription, which is given
 * up once a tick finds nothing left to move. Bubbles reach the list through a short-lived context
 * that lends them state, avatar pictures and repaint callbacks. Mouse events of the viewport are
 * filtered into taps, long presses, menu requests and selection toggles, with one press tracked at
 * a time.
 */
#include "features/chat/widgets/message_list/message_list_view.h"

#include "core/async/scheduler.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "core/ui/frame_ticker.h"
#include "core/ui/virtual_list.h"
#include "core/utils/hash.h"
#include "features/chat/utils/chat_texts.h"
#include "features/chat/widgets/message_bubble/message_bubble.h"
#include "features/chat/widgets/message_bubble/status_icon.h"
#include "features/chat/widgets/message_list/message_list_row_set.h"
#include "features/chat/widgets/message_list/message_list_rows.h"
#include "features/chat/widgets/message_list/message_row_notices.h"
#include "shared/widgets/list_avatar_pictures.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <map>
#include <unordered_map>
#include <typeindex>

namespace lirune {

namespace {

// Fixed keys for the two padding rows, which have no message to take a key from.
constexpr quint64 kNewestPadKey = 0xF000000000000001ULL;
constexpr quint64 kOldestPadKey = 0xF000000000000002ULL;
// Manhattan distance in pixels that a press may wander. A move of 6 across and 4 down gives 10 and
// is still a tap; one more pixel ends the long press and the spot press.
constexpr int kListDragSlop = 10;

// A row laid out for one width.
struct RowGeometry {
    // No real width equals -1, so an entry that the map has just created never passes for a
    // finished layout.
    int width = -1;
    double dividerHeight = 0;
    // Height of the bubble or notice without the divider. The row's full height is this plus
    // dividerHeight.
    double partHeight = 0;
    double shift = 0; // the check circle's slot in multi-select mode
    // Null for system and recall rows, so code that wants to talk to a bubble tests this pointer
    // first.
    std::unique_ptr<MessageBubble> bubble;
    MessageBubble::Layout bubbleLayout;
    // Filled for system and recall rows; a bubble row leaves it at its default.
    MessageRowNotices::Notice notice;
};

using BubbleStateBag = std::map<std::type_index, std::unique_ptr<BubbleState>>;

} // namespace

// ---------------------------------------------------------------------------

class MessageListView::Rows final : public ui::VirtualListAdapter {
public:
    // The avatar callback holds a guarded pointer, because a picture may arrive after the list is
    // gone.
    explicit Rows(MessageListView &owner)
        : _owner(owner), _avatars(std::function<void(const QString &)>(
                             [w = QPointer<MessageListView>(&owner)](const QString &url) {
                                 if (w) w->_rows->avatarArrived(url);
                             })) {}

    // ---- adapter
    int rowCount() const override { return _set.size() + 2; }
    quint64 rowKey(int row) const override {
        if (row == 0) return kNewestPadKey;
        if (row == _set.size() + 1) return kOldestPadKey;
        return _set.row(row - 1).key;
    }
    // Stands in for a row's height while it has not been measured; measureRow gives the real one.
    int estimatedRowHeight() const override { return 64; }
    int measureRow(int row, int width) const override;
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

    // ---- inputs
    void setMessages(MessageListRowSet::Source messages);
    void appendOlderMessages(MessageListRowSet::Source messages, qsizetype count);
    void invalidateAll();
    int indexOfId(const QString &id) const { return _set.indexOfId(id); }
    int indexOfKey(quint64 key) const { return _set.indexOfKey(key); }
    const MessageListRow *rowAtIndex(int i) const { return _set.rowAt(i); }
    // The reference points into the map. It survives the insertion of other rows but not the
    // erasing of this key, so don't hold it across relayoutKey, invalidateAll or a change of
    // messages.
    RowGeometry &geometry(int index, int width) const;
    // Whether the row's bubble may move by itself: only a message being sent
    // (its spinner) or one whose bubble holds state (a load, playback, a
    // press) does; the others are never asked.
    bool mayAnimate(const MessageListRow &r) const {
        return (r.item->isMine && StatusIcon::animates(r.item->status)) || _states.find(r.item->id) != _states.end();
    }
    double arrivalFraction(quint64 key) const;
    double flashValue(const QString &id) const;
    double checkValue(const QString &id) const;
    void repaintKey(quint64 key);
    // Repaints the rows that asked for the avatar at `url` before it was ready.
    void avatarArrived(const QString &url);
    void relayoutKey(quint64 key);
    void ensureTicking();
    void tick();
    void retainAround();

    MessageListView &_owner;
    Handlers _handlers;
    ChatType _chatType = ChatType::private_;
    QRgb _outgoing = 0xFFEFFEDD;
    QRgb _incoming = 0xFFFFFFFF;
    bool _dark = false;
    bool _initialLoadDone = false;
    int _newestPadding = 0;
    bool _selectionMode = false;
    // Ids of the selected messages. They are compared with the next set in setSelection to find
    // which circles have to move.
    QSet<QString> _selected;
    QHash<QString, qint64> _checkStarts; // selection changes being animated
    // The message id and a number that takes part in the comparison: the same id with a new number
    // counts as a new highlight and flashes again.
    std::optional<std::pair<QString, int>> _highlight;
    // Start of the current flash on the scheduler's clock. It means something only while
    // _highlight is set.
    qint64 _flashStart = 0;

    MessageListRowSet _set;
    // Layouts by row key, not by index, so they stay with their message when newer rows shift the
    // indices. Mutable because the const measuring and painting calls fill it.
    mutable std::unordered_map<quint64, RowGeometry> _geometry;
    // Holds both the row key and the id key of a measured row, so a message whose row key changes
    // later is still recognised and does not grow in a second time.
    mutable QSet<quint64> _seen;               // row keys laid out once
    mutable QHash<quint64, qint64> _arrivals;  // key → start of the arrival
    // Active while something moves. Holding the subscription is what keeps tick() being called.
    mutable ui::FrameTicker::Subscription _ticker;
    mutable QSet<quint64> _animated; // rows whose bubbles moved when last painted or ticked
    // Bubble state by message id, kept apart from the layouts: a relayout throws the bubble away
    // while its playback or load state stays.
    mutable std::unordered_map<QString, BubbleStateBag> _states;
    mutable ListAvatarPictures _avatars;
    mutable QHash<QString, QSet<quint64>> _avatarRows; // avatar address → rows waiting for it

    // The press being handled.
    struct Press {
        // Set by a left press on a message row and cleared by the release; without it a release is
        // not a tap.
        bool active = false;
        // Row key of the pressed message. The release compares keys, not row numbers, since rows
        // may have moved in between.
        quint64 key = 0;
        QPoint pos;
        // Kept for the long press, which opens the menu later, when no mouse event is at hand to
        // give the position.
        QPoint globalPos;
        // Set once the long press has fired, so the release that follows does not act as a tap
        // too.
        bool longPressed = false;
        TimerHandle timer;
        // A press on one of a bubble kind's spots, told to the kind when it ends.
        bool onSpot = false;
        QString id;
        MessageBubble::Hit hit;
    };
    Press _press;
    ui::Animator _scroll;
    // Width of the window holding the list; 0 until the first resize, when geometry() uses the
    // list's own width instead.
    int _screenWidth = 0;
    Listeners<>::Subscription _scrolledSubscription;
    Listeners<>::Subscription _laidOutSubscription;
    // Asked again on each tick of a scroll, so the destination may move while rows are measured or
    // added.
    std::function<qint64()> _scrollTarget;
    std::function<void()> _scrollDone;
    qint64 _scrollFrom = 0;
};

namespace {

// How a bubble of one row reaches the list.
class ListRowContext final : public BubbleContext {
public:
    // The maps and pictures are held by reference and belong to the adapter, so a context is made
    // on the stack for one call and not kept. What a bubble may keep are the functions returned by
    // repaintLater and relayoutLater.
    ListRowContext(MessageListView *list, std::unordered_map<QString, BubbleStateBag> &states, ListAvatarPictures &avatars,
                   QHash<QString, QSet<quint64>> &avatarRows, QString id, quint64 key,
                   std::function<void(quint64)> repaint, std::function<void(quint64)> relayout)
        : _list(list), _states(states), _avatars(avatars), _avatarRows(avatarRows), _id(std::move(id)), _key(key),
          _repaint(std::move(repaint)), _relayout(std::move(relayout)) {}

    // The closure copies the key and the function instead of capturing this, because it is run
    // after the context has gone. It does nothing once the list is destroyed.
    std::function<void()> repaintLater() override {
        QPointer<MessageListView> list(_list);
        return [list, key = _key, fn = _repaint] {
            if (list) fn(key);
        };
    }
    std::function<void()> relayoutLater() override {
        QPointer<MessageListView> list(_list);
        return [list, key = _key, fn = _relayout] {
            if (list) fn(key);
        };
    }
    QImage avatarPicture(const AvatarSpec &spec) override {
        // Without an address there is no arrival to wait for, so the row is not recorded as
        // waiting.
        if (spec.imageUrl.isEmpty()) return _avatars.picture(spec);
        // The row waits before it asks: a picture already decoded elsewhere
        // arrives from inside picture(), and this row must be among those
        // its arrival repaints.
        _avatarRows[spec.imageUrl].insert(_key);
        QImage picture = _avatars.picture(spec);
        if (!picture.isNull()) {
            // Searched afresh, because avatarArrived may have taken the whole entry out during the
            // call to picture(). When the last waiting row leaves, the address goes too.
            if (auto it = _avatarRows.find(spec.imageUrl); it != _avatarRows.end()) {
                it->remove(_key);
                if (it->isEmpty()) _avatarRows.erase(it);
            }
        }
        return picture;
    }
    QWidget *widget() const override { return _list; }

protected:
    // Indexing creates the bag and the slot when absent, so merely asking for a slot makes the
    // message count as one holding state in mayAnimate and hasBubbleState.
    std::unique_ptr<BubbleState> &stateSlot(std::type_index type) override { return _states[_id][type]; }

private:
    MessageListView *_list;
    std::unordered_map<QString, BubbleStateBag> &_states;
    ListAvatarPictures &_avatars;
    QHash<QString, QSet<quint64>> &_avatarRows;
    QString _id;
    quint64 _key;
    std::function<void(quint64)> _repaint;
    std::function<void(quint64)> _relayout;
};

} // namespace

// Declares a local named ctx for the given row, so it can be used once per scope and inside
// members of Rows alone. The callbacks go through a guarded pointer and look the row up by key
// when they run.
#define LIST_CONTEXT(row)                                                                                            \
    ListRowContext ctx(&_owner, _states, _avatars, _avatarRows, (row).item->id, (row).key,                                          \
                       [w = QPointer<MessageListView>(&_owner)](quint64 k) {                                          \
                           if (w) w->_rows->repaintKey(k);                                                           \
                       },                                                                                            \
                       [w = QPointer<MessageListView>(&_owner)](quint64 k) {                                          \
                           if (w) w->_rows->relayoutKey(k);                                                          \
                       })

// Replaces the whole list while keeping the reader's place. The anchor has to be captured before
// the reset, while the view's rows still match the old set.
void MessageListView::Rows::setMessages(MessageListRowSet::Source messages) {
    const ui::VirtualListView::Anchor anchor = _owner._view->captureAnchor();
    // The row set reports the keys whose rows came out different. Layouts under other keys stay
    // valid and are used again.
    QSet<quint64> changed = _set.reset(std::move(messages));
    for (quint64 key : changed) _geometry.erase(key);
    // A list that changes ends an arrival: the row shows at full size.
    for (auto it = _arrivals.constBegin(); it != _arrivals.constEnd(); ++it) changed.insert(it.key());
    _arrivals.clear();
    // Bubble state of messages that left the list goes with them.
    std::erase_if(_states, [this](const auto &entry) { return !_set.containsId(entry.first); });
    // The changed keys now include rows whose arrival was cut short; without them the view would
    // keep the partial heights it measured last.
    _owner._view->reload(anchor, changed);
}

// Adds rows at the oldest end without reloading the view. When the row set declines the append and
// returns nothing, the list is replaced as a whole; messages is moved from only on that path.
void MessageListView::Rows::appendOlderMessages(MessageListRowSet::Source messages, qsizetype count) {
    // Taken before the append, because it gives the insertion place: with 50 messages held, rows 1
    // to 50 are theirs, the old padding is row 51, and the new rows go in at 51.
    const int held = _set.size();
    const std::optional<QSet<quint64>> changed = _set.appendOlder(messages, count);
    if (!changed) {
        setMessages(std::move(messages));
        return;
    }
    for (quint64 key : *changed) _geometry.erase(key);
    // A list that changes ends an arrival: the row shows at full size.
    QList<int> remeasure;
    // Already present rows can change too, for example the former oldest one, whose divider
    // depends on its older neighbour. Indices are read after the append and shifted by one for the
    // newest padding row.
    for (quint64 key : *changed) remeasure.append(indexOfKey(key) + 1);
    for (auto it = _arrivals.constBegin(); it != _arrivals.constEnd(); ++it)
        if (const int i = indexOfKey(it.key()); i >= 0) remeasure.append(i + 1);
    _arrivals.clear();
    // The new rows go in before the padding row of the oldest end; the view
    // keeps its place (older rows never move it).
    _owner._view->rowsInserted(held + 1, int(count), remeasure);
}

// For changes that touch every layout, such as width, colours, fonts or mode. The layouts are
// cleared before the reload so that measuring builds them anew.
void MessageListView::Rows::invalidateAll() {
    QSet<quint64> all;
    for (int i = 0; i < _set.size(); ++i) all.insert(_set.row(i).key);
    _geometry.clear();
    _owner._view->reload(_owner._view->captureAnchor(), all);
}

// Returns the row's layout for this width, building it on first use or when the width differs.
// Only one width is remembered per row: going from 400 to 500 and back lays the row out three
// times.
RowGeometry &MessageListView::Rows::geometry(int index, int width) const {
    const MessageListRow &r = _set.row(index);
    RowGeometry &g = _geometry[r.key];
    if (g.width == width) return g;
    // Starts from a blank entry, so nothing of the former bubble or notice survives into the new
    // layout.
    g = RowGeometry();
    g.width = width;
    g.dividerHeight = r.divider ? MessageRowNotices::kDividerHeight : 0;
    // A list narrower than its two side margins gives 0 here, never a negative width.
    const double inner = std::max(0, width - 2 * kSideMargin);
    switch (r.kind) {
    case message_rows::RowKind::system:
        g.notice = MessageRowNotices::layoutNotice(message_rows::systemNoticeText(r.item->content), {}, inner);
        g.partHeight = g.notice.height;
        break;
    case message_rows::RowKind::recall:
        // The edit link is passed as an empty string when the message offers no new edit. The
        // mouse code tests that link before it calls reEdit.
        g.notice = MessageRowNotices::layoutNotice(message_rows::recallNoticeText(*r.item),
                                                   message_rows::offersReEdit(*r.item) ? chat_texts::text(u"chat_re_edit")
                                                                                     : QString(),
                                                   inner);
        g.partHeight = g.notice.height;
        break;
    case message_rows::RowKind::bubble: {
        auto b = std::make_unique<MessageBubble>();
        b->message = *r.item;
        b->isFirstInGroup = r.flags.isFirstInGroup;
        b->isLastInGroup = r.flags.isLastInGroup;
        const bool group = _chatType != ChatType::private_;
        // Sender names belong to messages of others in chats that are not private.
        b->showSender = group && !r.item->isMine;
        b->outgoingColor = QColor::fromRgba(_outgoing);
        b->incomingColor = QColor::fromRgba(_incoming);
        b->quote = r.quote;
        // In selection mode a bubble gets no callbacks. This relies on setSelection laying all
        // rows out again when the mode changes, since callbacks are attached only here.
        if (!_selectionMode) {
            QPointer<MessageListView> w(&_owner);
            const QString id = r.item->id;
            // Finds the message by id at the moment of the tap. The layout may outlive a change of
            // the list, so a row pointer captured here could dangle; a message that has gone gives
            // null and the tap does nothing.
            const auto current = [w, id]() -> const MessageItem * {
                if (!w) return nullptr;
                const MessageListRow *row = w->_rows->rowAtIndex(w->_rows->indexOfId(id));
                return row ? row->item : nullptr;
            };
            if (r.item->replyTo) {
                b->callbacks.onReplyTap = [w, current] {
                    if (const MessageItem *m = current(); m && w->_rows->_handlers.replyTap) w->_rows->_handlers.replyTap(*m);
                };
            }
            if (group) {
                b->callbacks.onMention = [w](QString senderId, QString senderName) {
                    if (w && w->_rows->_handlers.mention) w->_rows->_handlers.mention(senderId, senderName);
                };
            } else {
                b->callbacks.onCallAgain = [w](bool video) {
                    if (w && w->_rows->_handlers.callAgain) w->_rows->_handlers.callAgain(video);
                };
            }
        }
        // The slot is taken off the bubble's width below and added to its x when painting and hit
        // testing. The three must agree, or clicks would land beside what is drawn.
        g.shift = _selectionMode ? MessageRowNotices::kCheckSlot : 0;
        const double screen = _screenWidth > 0 ? _screenWidth : _owner.width();
        // The context serves this one layout call; a bubble that needs a new height later asks
        // through relayoutLater.
        LIST_CONTEXT(r);
        g.bubbleLayout = b->layout(inner - g.shift, screen, _dark, ctx);
        g.partHeight = g.bubbleLayout.size.height();
        g.bubble = std::move(b);
        break;
    }
    }
    return g;
}

// Gives the row's height for the view and is also where a new message's arrival begins. The
// padding rows are answered first, because they have no entry in the row set.
int MessageListView::Rows::measureRow(int row, int width) const {
    if (row == 0) return _newestPadding + kEdgePadding;
    if (row == _set.size() + 1) return kEdgePadding;
    const int i = row - 1;
    const MessageListRow &r = _set.row(i);
    const RowGeometry &g = geometry(i, width);
    // A new incoming message at the newest end grows in once, after the first load.
    if (_initialLoadDone && i == 0 && !r.item->isMine && !_seen.contains(r.key) && !_seen.contains(r.idKey)) {
        // Recorded before the height is worked out below, so the first measured height is already
        // that of the start of the growth, not the full one.
        _arrivals.insert(r.key, scheduler().nowMs());
        const_cast<Rows *>(this)->ensureTicking();
    }
    // Marked after the arrival test, which would otherwise never succeed. Rows measured before the
    // first load is done are marked as well, so they don't grow in afterwards.
    _seen.insert(r.key);
    _seen.insert(r.idKey);
    const double h = g.dividerHeight + g.partHeight;
    // Rounded up so that the last partial pixel is not cut off: a full height of 80.4 gives 81,
    // and at a fraction of 0.5 it gives 41.
    return int(std::ceil(h * arrivalFraction(r.key)));
}

// Eased share of the full height, from 0 to 1. A row with no recorded arrival is at 1, and a start
// that lies ahead of the clock counts as 0.
double MessageListView::Rows::arrivalFraction(quint64 key) const {
    auto it = _arrivals.constFind(key);
    if (it == _arrivals.constEnd()) return 1.0;
    const double t = double(scheduler().nowMs() - *it) / double(kArrivalMs);
    return t >= 1 ? 1.0 : ui::curves::easeOutCubic(std::max(0.0, t));
}

// Strength of the highlight, from 1 at its start down to 0 after kFlashMs. It stays 0 from then on
// even though _highlight is still set.
double MessageListView::Rows::flashValue(const QString &id) const {
    if (!_highlight || _highlight->first != id) return 0;
    const double t = double(scheduler().nowMs() - _flashStart) / double(kFlashMs);
    if (t >= 1) return 0;
    return 1.0 - ui::curves::easeOut(std::max(0.0, t));
}

// Fill of the check circle, running towards the present selection. A quarter of the way through
// kCheckMs it is 0.25 for a row just selected and 0.75 for one just deselected; with no animation
// recorded it is 1 or 0.
double MessageListView::Rows::checkValue(const QString &id) const {
    const double target = _selected.contains(id) ? 1.0 : 0.0;
    auto it = _checkStarts.constFind(id);
    if (it == _checkStarts.constEnd()) return target;
    const double t = std::clamp(double(scheduler().nowMs() - *it) / double(kCheckMs), 0.0, 1.0);
    return target > 0 ? t : 1.0 - t;
}

// Paints from the back forwards: divider, selection tint, flash, check circle, bubble. The layout
// comes from geometry() at the width of the rect, so a row whose layout was dropped is laid out
// here.
void MessageListView::Rows::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    if (row == 0 || row == _set.size() + 1) return;
    const int i = row - 1;
    const MessageListRow &r = _set.row(i);
    const RowGeometry &g = geometry(i, rect.width());
    const double fraction = arrivalFraction(r.key);
    if (fraction < 1.0) {
        p.setOpacity(fraction);
        p.setClipRect(rect); // the row shows its upper part while it grows
    }
    const double top = rect.top();
    if (r.divider) MessageRowNotices::paintDivider(p, QRectF(rect.left(), top, rect.width(), g.dividerHeight),
                                                   r.dividerText, _dark);
    const QRectF part(rect.left(), top + g.dividerHeight, rect.width(), g.partHeight);
    const QPointF origin(rect.left() + kSideMargin, part.top());
    // Notices end here, so they show neither tint nor flash nor check circle.
    if (r.kind != message_rows::RowKind::bubble) {
        MessageRowNotices::paintNotice(p, origin, g.notice, _dark);
        return;
    }
    // Keeps the pen, brush and antialiasing of the tint and flash away from the check circle and
    // the bubble.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (_selectionMode && checkValue(r.item->id) > 0) {
        QColor tint = MessageRowNotices::selectionTint(_dark);
        tint.setAlphaF(tint.alphaF() * float(checkValue(r.item->id)));
        p.fillRect(part, tint);
    }
    // The accent is at most 28 percent opaque, at the start of the flash. Strengths up to 0.001
    // would not be visible and are skipped.
    if (const double v = flashValue(r.item->id); v > 0.001) {
        QColor accent = QColor::fromRgba(theme::kAccent);
        accent.setAlphaF(float(v * 0.28));
        p.setBrush(accent);
        p.drawRoundedRect(part, 12, 12);
    }
    p.restore();
    // Drawn for value 0 as well, so unselected rows show their circle. It is centred in the slot
    // that the bubble was shifted to free.
    if (_selectionMode)
        MessageRowNotices::paintCheck(p, QPointF(origin.x() + MessageRowNotices::kCheckSlot / 2, part.center().y()),
                                      checkValue(r.item->id), _dark);
    LIST_CONTEXT(r);
    g.bubble->paint(p, origin + QPointF(g.shift, 0), g.bubbleLayout, _dark, ctx);
    if (mayAnimate(r) && g.bubble->animates(_dark, ctx)) {
        // Painted part way: the ticker paints it again until it ends, and once as it ends.
        _animated.insert(r.key);
        if (!_ticker.isActive()) const_cast<Rows *>(this)->ensureTicking();
    }
}

// Redraws without measuring, for changes that keep the height. A key that has left the list is
// ignored, which callbacks arriving late depend on.
void MessageListView::Rows::repaintKey(quint64 key) {
    const int i = indexOfKey(key);
    if (i < 0) return;
    _owner._view->viewport()->update(_owner._view->rowRect(i + 1));
}

void MessageListView::Rows::avatarArrived(const QString &url) {
    // Only rows on screen repaint; the others draw it when they come into view.
    for (quint64 key : _avatarRows.take(url)) repaintKey(key);
}

// For a bubble whose height may have changed. The layout is erased first, because rowsChanged
// makes the view ask for the height again and geometry() would otherwise return the old one.
void MessageListView::Rows::relayoutKey(quint64 key) {
    const int i = indexOfKey(key);
    if (i < 0) return;
    _geometry.erase(key);
    _owner._view->rowsChanged(i + 1, 1);
}

// May be called as often as wanted: an active subscription is kept, so there is never a second
// one.
void MessageListView::Rows::ensureTicking() {
    if (_ticker.isActive()) return;
    QPointer<MessageListView> w(&_owner);
    _ticker = ui::FrameTicker::shared().subscribe([w] {
        if (w) w->_rows->tick();
    });
}

// One frame of all the list's animations. Each part sets busy while it has more to do. Ended ones
// still ask for a last redraw, so that they are not left part way.
void MessageListView::Rows::tick() {
    bool busy = false;
    const qint64 now = scheduler().nowMs();
    // Arrivals: the row's height changes every frame.
    for (auto it = _arrivals.begin(); it != _arrivals.end();) {
        // The index is read before the erase, after which the iterator no longer points at this
        // key. A finished arrival is erased before rowsChanged, so the last measurement gives the
        // full height.
        const int i = indexOfKey(it.key());
        const bool done = now - *it >= kArrivalMs;
        if (done) it = _arrivals.erase(it);
        else ++it;
        if (i >= 0) _owner._view->rowsChanged(i + 1, 1);
        busy |= !done;
    }
    if (_highlight) {
        const int i = indexOfId(_highlight->first);
        // Requested before the end is tested, so the frame after the flash runs out still repaints
        // the row without it.
        if (i >= 0) _owner._view->viewport()->update(_owner._view->rowRect(i + 1));
        busy |= now - _flashStart < kFlashMs;
    }
    for (auto it = _checkStarts.begin(); it != _checkStarts.end();) {
        const int i = indexOfId(it.key());
        // The update only schedules a paint. By the time it happens a finished entry has been
        // erased, and the circle is drawn at its final value.
        if (i >= 0) _owner._view->viewport()->update(_owner._view->rowRect(i + 1));
        if (now - *it >= kCheckMs) it = _checkStarts.erase(it);
        else {
            busy = true;
            ++it;
        }
    }
    // Bubbles that move by themselves (spinners, playback, fade-ins), in view only.
    QSet<quint64> animated;
    const auto [first, last] = _owner._view->rowsAround(0);
    // Clamped to message rows: with 20 messages and rows 0 to 8 in view, rows 1 to 8 are looked at
    // and the padding is left out.
    for (int row = std::max(1, first); row <= std::min(last, _set.size()); ++row) {
        const quint64 key = _set.row(row - 1).key;
        // Tested before a context is made, so resting messages cost little per frame and no bubble
        // state is created by asking them.
        if (!mayAnimate(_set.row(row - 1))) continue;
        auto g = _geometry.find(key);
        if (g == _geometry.end() || !g->second.bubble) continue;
        LIST_CONTEXT(_set.row(row - 1));
        if (g->second.bubble->animates(_dark, ctx)) {
            _owner._view->viewport()->update(_owner._view->rowRect(row));
            animated.insert(key);
            busy = true;
        }
    }
    // A bubble whose animation ended since it was last painted or ticked
    // was drawn part way (a picture half faded in): it paints once more.
    for (quint64 key : std::as_const(_animated))
        if (!animated.contains(key)) repaintKey(key);
    _animated = std::move(animated);
    // Dropping the subscription stops the ticks. Whatever starts the next animation calls
    // ensureTicking again.
    if (!busy) _ticker.reset();
}

// Runs after the view has laid out and limits what is held to the rows near the viewport. The
// margin is twice the viewport's height but at least 400 pixels: 700 high gives 1400, 150 high
// gives 400.
void MessageListView::Rows::retainAround() {
    const int margin = std::max(400, 2 * _owner._view->viewport()->height());
    const auto [first, last] = _owner._view->rowsAround(margin);
    QSet<QString> keepIds;
    QSet<quint64> keepKeys;
    for (int row = std::max(1, first); row <= std::min(last, _set.size()); ++row) {
        keepIds.insert(_set.row(row - 1).item->id);
        keepKeys.insert(_set.row(row - 1).key);
    }
    // A row that left the margin stops whatever its bubble ran.
    std::erase_if(_states, [&](const auto &entry) { return !keepIds.contains(entry.first); });
    // Up to 64 layouts beyond the kept rows may stay, so a short scroll back finds them ready.
    // With 40 rows kept, trimming starts at 105 layouts and then removes all those outside the
    // margin.
    if (_geometry.size() > size_t(keepKeys.size()) + 64)
        std::erase_if(_geometry, [&](const auto &entry) { return !keepKeys.contains(entry.first); });
}

#undef LIST_CONTEXT

// ---------------------------------------------------------------------------

MessageListView::MessageListView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("messageList"));
    _view = new ui::VirtualListView(this);
    _view->setObjectName(QStringLiteral("messageListView"));
    _view->setReversed(true);
    _view->setStyleSheet(QStringLiteral("background: transparent;"));
    _view->viewport()->setAutoFillBackground(false);
    _view->setAutoFillBackground(false);
    _view->verticalScrollBar()->setSingleStep(60);
    _view->setOverscan(kLayoutAheadPx);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_view);
    _rows = std::make_unique<Rows>(*this);
    _view->setAdapter(_rows.get());
    // Mouse events go to the viewport, not to this widget, so they are caught there.
    _view->viewport()->installEventFilter(this);
    _rows->_scrolledSubscription = _view->onScrolled([this] {
        // A list that scrolls under a held finger or button must not open a menu for a row that
        // has moved away.
        _rows->_press.timer.cancel();
        if (_rows->_handlers.scrolled) _rows->_handlers.scrolled();
    });
    _rows->_laidOutSubscription = _view->onLaidOut([this] { _rows->retainAround(); });
    // Rows hold text shaped in the fonts of the time they were laid out.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::fontDatabaseChanged, this, [this] { _rows->invalidateAll(); });
}

void MessageListView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) _rows->invalidateAll();
    if (event->type() == QEvent::LanguageChange) {
        // Dividers, notices and edited labels are laid out in the language
        // of the moment: make the rows and their layouts again.
        const MessageItems items = _rows->_set.items();
        _rows->_set.reset(std::make_shared<const MessageItems>(items));
        _rows->invalidateAll();
    }
    QWidget::changeEvent(event);
}

// Order matters: the adapter is a member and is destroyed before the child view, which the QWidget
// base deletes. Detaching the view and ending the subscriptions keeps them from calling into an
// adapter that has gone.
MessageListView::~MessageListView() {
    _rows->_ticker.reset();
    _rows->_scrolledSubscription.reset();
    _rows->_laidOutSubscription.reset();
    _view->setAdapter(nullptr);
}

void MessageListView::setHandlers(Handlers handlers) { _rows->_handlers = std::move(handlers); }

// The type decides about sender names and which callbacks a bubble gets, both fixed at layout, so
// a repaint would not be enough.
void MessageListView::setChatType(ChatType type) {
    if (_rows->_chatType == type) return;
    _rows->_chatType = type;
    _rows->invalidateAll();
}

// The colours are stored in the laid out bubbles, hence the full relayout for what looks like a
// matter of painting.
void MessageListView::setBubbleColors(QRgb outgoing, QRgb incoming) {
    if (_rows->_outgoing == outgoing && _rows->_incoming == incoming) return;
    _rows->_outgoing = outgoing;
    _rows->_incoming = incoming;
    _rows->invalidateAll();
}

// Bubbles are given the theme when laid out as well as when painted, so their layouts are made
// again.
void MessageListView::setDark(bool dark) {
    if (_rows->_dark == dark) return;
    _rows->_dark = dark;
    _rows->invalidateAll();
}

bool MessageListView::isDark() const { return _rows->_dark; }

void MessageListView::setMessages(const QList<MessageItem> &messages) {
    // A copy that shares the caller's items.
    _rows->setMessages(std::make_shared<const MessageItems>(MessageItems::fromList(messages)));
}

void MessageListView::appendOlderMessages(const QList<MessageItem> &messages, qsizetype count) {
    _rows->appendOlderMessages(std::make_shared<const MessageItems>(MessageItems::fromList(messages)), count);
}

// Takes a shared list without converting it. olderAdded is how many messages were added at the
// oldest end; 0 or less means any other change and replaces the list.
void MessageListView::followMessages(std::shared_ptr<const MessageItems> messages, qsizetype olderAdded) {
    if (olderAdded > 0) _rows->appendOlderMessages(std::move(messages), olderAdded);
    else _rows->setMessages(std::move(messages));
}

const MessageItems &MessageListView::messages() const { return _rows->_set.items(); }

// Until this is set, incoming messages appear at full height, so a first page does not grow in.
void MessageListView::setInitialLoadDone(bool done) { _rows->_initialLoadDone = done; }

void MessageListView::setNewestPadding(int px) {
    if (_rows->_newestPadding == px) return;
    _rows->_newestPadding = px;
    // Only row 0 carries this padding, so the message layouts stay as they are.
    _view->rowsChanged(0, 1);
}

// The callback paints in this widget's coordinates while the view paints in the viewport's. With
// the viewport at (0, 12), the painter moves by -12 and a rect at y 0 is handed on as y 12, which
// lands on the same pixels.
void MessageListView::setBackdrop(std::function<void(QPainter &, const QRect &)> paint) {
    if (!paint) {
        _view->setBackdrop({});
        return;
    }
    _view->setBackdrop([this, paint = std::move(paint)](QPainter &p, const QRect &rect) {
        const QPoint at = _view->viewport()->mapTo(this, QPoint(0, 0));
        p.translate(-at);
        paint(p, rect.translated(at));
    });
}

void MessageListView::setCovered(std::function<QRegion()> covered) {
    if (!covered) {
        _view->setCovered({});
        return;
    }
    // The reverse of the backdrop's conversion: the region comes in this widget's coordinates and
    // is moved into the viewport's. It is asked for anew at each call, so it may change without
    // being set again.
    _view->setCovered([this, covered = std::move(covered)] {
        return covered().translated(-_view->viewport()->mapTo(this, QPoint(0, 0)));
    });
}

void MessageListView::setSelection(bool selectionMode, const QSet<QString> &selectedIds) {
    const qint64 now = scheduler().nowMs();
    // Animates just the ids whose state differs: going from {a, b} to {b, c} starts c here and a
    // in the next loop, while b stays still.
    for (const QString &id : selectedIds - _rows->_selected) _rows->_checkStarts.insert(id, now);
    for (const QString &id : _rows->_selected - selectedIds) _rows->_checkStarts.insert(id, now);
    _rows->_selected = selectedIds;
    if (!_rows->_checkStarts.isEmpty()) _rows->ensureTicking();
    if (_rows->_selectionMode != selectionMode) {
        _rows->_selectionMode = selectionMode;
        // Leaving the mode removes the circles, so animations still running are dropped with them.
        if (!selectionMode) _rows->_checkStarts.clear();
        // Entering or leaving the mode changes the bubble's width and its callbacks, so all rows
        // are laid out again. A change of selection alone needs just the repaint below.
        _rows->invalidateAll();
    }
    _view->viewport()->update();
}

void MessageListView::setHighlight(const std::optional<std::pair<QString, int>> &highlight) {
    if (highlight == _rows->_highlight) return;
    const auto previous = _rows->_highlight;
    _rows->_highlight = highlight;
    if (highlight) {
        // The start is set before ticking begins, since tick() and flashValue() measure from it.
        _rows->_flashStart = scheduler().nowMs();
        _rows->ensureTicking();
    }
    // A flash that ends (or moves to another row) leaves its row at once.
    if (previous) {
        if (const MessageListRow *r = _rows->rowAtIndex(_rows->indexOfId(previous->first))) _rows->repaintKey(r->key);
    }
}

// Distance from the newest end, opposite to the scroll value: with a maximum of 1000, a scroll
// value of 1000 is offset 0 and 700 is offset 300.
qint64 MessageListView::offset() const { return _view->scrollMaximum() - _view->scrollValue(); }
qint64 MessageListView::maxOffset() const { return _view->scrollMaximum(); }
bool MessageListView::isAttached() const { return _view->isVisible(); }

// Out of range offsets stop at the ends: with a maximum of 1000, an offset of 1200 becomes scroll
// value 0, the oldest end.
void MessageListView::jumpToOffset(qint64 offset) {
    _view->setScrollValue(_view->scrollMaximum() - std::clamp<qint64>(offset, 0, _view->scrollMaximum()));
}

// Scrolls from the present offset to whatever target returns, then calls done. One scroll runs at
// a time, so a running one is stopped before its target and callback are replaced. A null curve
// means linear.
void MessageListView::animateToOffset(std::function<qint64()> target, qint64 durationMs, double (*curve)(double),
                                      std::function<void()> done) {
    Rows &r = *_rows;
    r._scroll.stop();
    r._scrollTarget = std::move(target);
    r._scrollDone = std::move(done);
    r._scrollFrom = offset();
    r._scroll.setDuration(durationMs);
    r._scroll.setCurves(curve ? curve : ui::curves::linear);
    QPointer<MessageListView> self(this);
    r._scroll.onTick([self] {
        if (!self) return;
        Rows &rows = *self->_rows;
        const qint64 to = rows._scrollTarget ? rows._scrollTarget() : rows._scrollFrom;
        // Interpolates to the target as it is now. From 200 towards 1000 at progress 0.25 this
        // gives 400; if the target has become 1200 by progress 0.5, it gives 700.
        self->jumpToOffset(qint64(std::llround(rows._scrollFrom + (to - rows._scrollFrom) * rows._scroll.curved())));
    });
    r._scroll.onFinished([self](bool) {
        if (!self) return;
        Rows &rows = *self->_rows;
        // Lands on the exact target, which may have moved since the last tick.
        if (rows._scrollTarget) self->jumpToOffset(rows._scrollTarget());
        rows._scrollTarget = nullptr;
        // The callback is moved out before it is called, so it may start another scroll without
        // its own callback being cleared afterwards.
        if (auto fn = std::exchange(rows._scrollDone, nullptr)) fn();
    });
    r._scroll.forward(0);
}

bool MessageListView::isAnimatingScroll() const { return _rows->_scroll.isRunning(); }

// True when the list is visible, the row has been measured and it lies within a margin of the
// viewport's height, at least 400 pixels. An unknown id gives false.
bool MessageListView::isRowBuilt(const QString &messageId) const {
    const int i = _rows->indexOfId(messageId);
    if (i < 0 || !_view->isVisible() || !_view->isMeasured(i + 1)) return false;
    const auto [first, last] = _view->rowsAround(std::max(400, _view->viewport()->height()));
    return i + 1 >= first && i + 1 <= last;
}

// Works out the offset that would bring a message into view, without scrolling. Alignment 0 puts
// its lower edge at the bottom of the viewport, 1 its upper edge at the top. An unknown message or
// a hidden list gives no value.
std::optional<qint64> MessageListView::offsetToReveal(const QString &messageId, double alignment) {
    const int i = _rows->indexOfId(messageId);
    if (i < 0 || !_view->isVisible()) return std::nullopt;
    const int row = i + 1;
    const qint64 top = _view->rowTop(row);
    const RowGeometry &g = _rows->geometry(i, _view->viewport()->width());
    // The divider is left out, so the message itself is what gets aligned.
    const double partTop = double(top) + g.dividerHeight;
    const double h = g.partHeight;
    const double vh = _view->viewport()->height();
    // The part's lower edge sits `alignment` of the free height above the view's lower edge.
    const double value = partTop + h + (vh - h) * alignment - vh;
    const qint64 v = std::clamp<qint64>(qint64(std::llround(value)), 0, _view->scrollMaximum());
    return _view->scrollMaximum() - v;
}

ui::VirtualListView *MessageListView::view() const { return _view; }

// The message's part of the row in this widget's coordinates, without the divider. Empty when the
// message is unknown or wholly outside the viewport; a partly visible one keeps its full size.
QRect MessageListView::messageRect(const QString &messageId) const {
    const int i = _rows->indexOfId(messageId);
    if (i < 0) return {};
    const QRect r = _view->rowRect(i + 1);
    if (r.isEmpty() || !r.intersects(_view->viewport()->rect())) return {};
    // Only looked up, not built: a row with no layout at hand counts as having no divider.
    auto g = _rows->_geometry.find(_rows->_set.row(i).key);
    const int divider = g == _rows->_geometry.end() ? 0 : int(g->second.dividerHeight);
    const QRect part = r.adjusted(0, divider, 0, 0);
    return QRect(_view->viewport()->mapTo(this, part.topLeft()), part.size());
}

double MessageListView::flashValue(const QString &messageId) const { return _rows->flashValue(messageId); }

double MessageListView::arrivalFraction(const QString &messageId) const {
    const MessageListRow *r = _rows->rowAtIndex(_rows->indexOfId(messageId));
    return r ? _rows->arrivalFraction(r->key) : 1.0;
}

// Counts messages that hold state, not the single states; one message may hold several of
// different types.
int MessageListView::bubbleStateCount() const { return int(_rows->_states.size()); }

bool MessageListView::hasBubbleState(const QString &messageId) const { return _rows->_states.count(messageId) > 0; }

bool MessageListView::isTicking() const { return _rows->_ticker.isActive(); }

void MessageListView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The bubble column's limit follows the window width.
    const int screen = window()->width();
    // Compared with the window's width, not the list's, so a resize that leaves the window as wide
    // as before drops nothing here.
    if (screen != _rows->_screenWidth) {
        _rows->_screenWidth = screen;
        _rows->invalidateAll();
    }
}

// Turns mouse events of the viewport into the list's actions. Press, move, double click and
// release are consumed here; other events go on to the base class.
bool MessageListView::eventFilter(QObject *watched, QEvent *event) {
    if (watched != _view->viewport()) return QWidget::eventFilter(watched, event);
    Rows &rows = *_rows;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint pos = me->position().toPoint();
    const int row = _view->rowAt(pos);
    const int index = row - 1;
    // Null over the padding rows and outside the rows, so the branches below test it before they
    // use a message.
    const MessageListRow *lr = rows.rowAtIndex(index);
    // Tells a bubble that a press on one of its spots began or ended.
    const auto tellPress = [&](const QString &id, quint64 key, const MessageBubble::Hit &hit, bool down) {
        // Looked up without building: a press may end after its row was dropped, and then there is
        // no bubble to tell.
        auto g = rows._geometry.find(key);
        if (g == rows._geometry.end() || !g->second.bubble) return;
        ListRowContext ctx(this, rows._states, rows._avatars, rows._avatarRows, id, key,
                           [w = QPointer<MessageListView>(this)](quint64 k) {
                               if (w) w->_rows->repaintKey(k);
                           },
                           [w = QPointer<MessageListView>(this)](quint64 k) {
                               if (w) w->_rows->relayoutKey(k);
                           });
        g->second.bubble->pressChanged(hit, down, rows._dark, ctx);
    };
    const auto endSpotPress = [&] {
        if (!rows._press.onSpot) return;
        // Cleared before the bubble is told, so a press that ends by both a move and the release
        // is reported once.
        rows._press.onSpot = false;
        tellPress(rows._press.id, rows._press.key, rows._press.hit, false);
    };
    // Where the point lies in the row's message part.
    const auto hitAt = [&](QPointF *partPos) -> MessageBubble::Hit {
        if (!lr) return {};
        const QRect rect = _view->rowRect(row);
        const RowGeometry &g = rows.geometry(index, rect.width());
        const QPointF local(pos.x() - rect.left() - kSideMargin - g.shift, pos.y() - rect.top() - g.dividerHeight);
        // Measured without the shift, because a notice's link rectangle is relative to the origin
        // that paintNotice is given, while bubbles are drawn shifted.
        if (partPos) *partPos = QPointF(pos.x() - rect.left() - kSideMargin, local.y());
        // A negative y lies on the date divider above the message, which is not part of the
        // bubble.
        if (!g.bubble || local.y() < 0) return {};
        return MessageBubble::hitTest(g.bubbleLayout, local);
    };

    if (event->type() == QEvent::MouseMove) {
        if (rows._press.active && (pos - rows._press.pos).manhattanLength() > kListDragSlop) {
            rows._press.timer.cancel();
            endSpotPress();
        }
        QPointF partPos;
        const MessageBubble::Hit hit = hitAt(&partPos);
        bool hand = !rows._selectionMode &&
                    (hit.target == MessageBubble::Hit::Target::avatar || hit.target == MessageBubble::Hit::Target::spot);
        if (lr && lr->kind == message_rows::RowKind::recall && !rows._selectionMode) {
            const RowGeometry &g = rows.geometry(index, _view->rowRect(row).width());
            hand |= g.notice.linkRect.contains(partPos);
        }
        _view->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return true;
    }

    if (event->type() == QEvent::MouseButtonPress) {
        if (rows._handlers.pressed) rows._handlers.pressed();
        // Must come before the press is reset, since the message id, the key and the hit it
        // reports are stored there.
        endSpotPress();
        rows._press = {};
        if (!lr) return true;
        // The press stays inactive for the right button, so the menu opens on the way down and the
        // release does nothing more.
        if (me->button() == Qt::RightButton) {
            // Secondary tap-down on a bubble opens the menu.
            const MessageBubble::Hit hit = hitAt(nullptr);
            if (!rows._selectionMode && hit.target != MessageBubble::Hit::Target::none &&
                hit.target != MessageBubble::Hit::Target::avatar && rows._handlers.openMenu)
                rows._handlers.openMenu(*lr->item, me->globalPosition().toPoint());
            return true;
        }
        if (me->button() != Qt::LeftButton) return true;
        rows._press.active = true;
        rows._press.key = lr->key;
        rows._press.pos = pos;
        rows._press.globalPos = me->globalPosition().toPoint();
        // In selection mode a press can only become a toggle on release; no long press is timed
        // and no spot is told.
        if (rows._selectionMode) return true;
        const MessageBubble::Hit hit = hitAt(nullptr);
        if (hit.target == MessageBubble::Hit::Target::none) return true;
        QPointer<MessageListView> self(this);
        const QString id = lr->item->id;
        const bool onAvatar = hit.target == MessageBubble::Hit::Target::avatar;
        // A spot with a negative id gets no press feedback, though it still starts the long press
        // below and can be tapped.
        if (hit.target == MessageBubble::Hit::Target::spot && hit.spot.id >= 0) {
            rows._press.onSpot = true;
            rows._press.id = id;
            rows._press.hit = hit;
            tellPress(id, lr->key, hit, true);
        }
        // Captures the id, not the row, because the list may change during the wait. If the
        // message has gone by then, nothing happens.
        rows._press.timer = scheduler().singleShot(kLongPressMs, [self, id, onAvatar] {
            if (!self) return;
            Rows &rs = *self->_rows;
            const MessageListRow *r = rs.rowAtIndex(rs.indexOfId(id));
            if (!r) return;
            rs._press.longPressed = true;
            if (onAvatar) {
                auto g = rs._geometry.find(r->key);
                if (g != rs._geometry.end() && g->second.bubble) g->second.bubble->longPressAvatar();
            } else if (rs._handlers.openMenu) {
                rs._handlers.openMenu(*r->item, rs._press.globalPos);
            }
        });
        return true;
    }

    // Qt sends this in place of the second press. Resetting the press keeps the release that
    // follows from counting as another tap.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (me->button() != Qt::LeftButton || !lr || rows._selectionMode) return true;
        const MessageBubble::Hit hit = hitAt(nullptr);
        if (hit.target == MessageBubble::Hit::Target::column && rows._handlers.doubleTap) rows._handlers.doubleTap(*lr->item);
        endSpotPress();
        rows._press = {};
        return true;
    }

    // Release: a tap unless a long press already acted or the pointer moved away.
    if (me->button() != Qt::LeftButton) return true;
    // Worked out before the press is cleared below. Letting go over another row, or more than the
    // slop away from where the press began, is not a tap.
    const bool tap = rows._press.active && !rows._press.longPressed && lr && lr->key == rows._press.key &&
                     (pos - rows._press.pos).manhattanLength() <= kListDragSlop;
    rows._press.timer.cancel();
    rows._press.active = false;
    endSpotPress();
    if (!tap) return true;
    if (rows._selectionMode) {
        // Notices can't be selected, so a tap on them in this mode does nothing.
        if (lr->kind == message_rows::RowKind::bubble && rows._handlers.toggleSelection)
            rows._handlers.toggleSelection(lr->item->id);
        return true;
    }
    QPointF partPos;
    const MessageBubble::Hit hit = hitAt(&partPos);
    if (lr->kind == message_rows::RowKind::recall) {
        const RowGeometry &g = rows.geometry(index, _view->rowRect(row).width());
        // Only the link acts: a tap elsewhere on a recall notice is swallowed.
        if (!g.notice.link.isEmpty() && g.notice.linkRect.contains(partPos) && rows._handlers.reEdit)
            rows._handlers.reEdit(*lr->item);
        return true;
    }
    const RowGeometry &g = rows.geometry(index, _view->rowRect(row).width());
    // Single taps are passed on for spots and avatars. The rest of the bubble answers to the
    // double click, the long press and the right button instead.
    if (g.bubble && (hit.target == MessageBubble::Hit::Target::spot || hit.target == MessageBubble::Hit::Target::avatar)) {
        // Built by hand, because the macro relies on the members of Rows and is undefined by this
        // point.
        ListRowContext ctx(this, rows._states, rows._avatars, rows._avatarRows, lr->item->id, lr->key,
                           [w = QPointer<MessageListView>(this)](quint64 k) {
                               if (w) w->_rows->repaintKey(k);
                           },
                           [w = QPointer<MessageListView>(this)](quint64 k) {
                               if (w) w->_rows->relayoutKey(k);
                           });
        g.bubble->tap(hit, rows._dark, ctx);
    }
    return true;
}

} // namespace lirune
