/*
 * Shows a message's reactions and actions in a layer over the window and reports the choice
 * through callbacks. `open` grabs and blurs the window, then puts the layer on the overlay host;
 * `layoutColumn` fixes the geometry that hit testing and painting share. Mouse events become
 * target codes, and a release acts only on the target that was pressed. Each way of closing by the
 * user goes through `_dismiss`, which runs the animations backwards and ends in `finishDismiss`.
 * The panels are painted into `_columnCache`, which must be dropped whenever the hover or the
 * layout changes.
 */
#include "features/chat/widgets/message_menu/message_context_menu.h"

#include "core/services/notification_sound_service.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "core/ui/overlay_host.h"
#include "features/chat/widgets/message_menu/message_menu_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lirune {

namespace {

constexpr int kMenuTargetNone = -1;
constexpr int kMenuTargetPlus = 6;
constexpr int kMenuTargetPanel = 99;
// Item codes are open-ended upwards, so this must stay the highest base: the handlers test `>=
// kMenuTargetItem` and subtract it to get the item's index. 102, for example, is item 2.
constexpr int kMenuTargetItem = 100;
constexpr int kMenuPanelRadius = 14;

// The window's picture, blurred: a small copy scaled back up smoothly, which
// comes close to a Gaussian blur of the menu's full radius at a fraction of
// its cost. Made once per opening.
QPixmap menuBlurredCopy(const QPixmap &source) {
    if (source.isNull()) return {};
    const QSize full = source.size();
    // 15 / 1.5 gives a factor of 10, so a 1200 x 800 picture shrinks to 120 x 80 before it is
    // enlarged again. The lower bound of 1 keeps a side shorter than 10 pixels from becoming zero.
    const int factor = int(MessageContextMenu::kMaxBlur / 1.5);
    const QImage small = source.toImage().scaled(std::max(1, full.width() / factor),
                                                 std::max(1, full.height() / factor), Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
    QPixmap out = QPixmap::fromImage(small.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The sizes above are in device pixels; with the source's ratio set, the copy covers the same
    // logical area as the window when drawn at 0, 0.
    out.setDevicePixelRatio(source.devicePixelRatio());
    return out;
}

// Draws a soft shadow from four translucent rounded rectangles, largest first, then the panel
// itself. They overlap, so the shadow darkens towards the panel. The 3 px downward shift makes the
// largest one reach 7 px below the panel, 4 px to the sides and 1 px above.
void menuPanelShape(QPainter &p, const QRectF &r, const QColor &fill, bool dark) {
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, dark ? 22 : 10));
        p.drawRoundedRect(r.adjusted(-i, -i + 3, i, i + 3), kMenuPanelRadius + i, kMenuPanelRadius + i);
    }
    p.setBrush(fill);
    p.drawRoundedRect(r, kMenuPanelRadius, kMenuPanelRadius);
}

} // namespace

MessageContextMenu *MessageContextMenu::open(QWidget *context, const MessageItem &message, bool isPinned,
                                             QPoint globalPosition, MessageMenuCallbacks callbacks) {
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    if (!host || !host->widget()) return nullptr;
    QWidget *window = host->widget();
    // The picture behind is taken before the layer exists, so it holds only
    // what the menu covers.
    QPixmap behind = menuBlurredCopy(window->grab());
    auto *menu = new MessageContextMenu(message, isPinned, window->mapFromGlobal(globalPosition), std::move(callbacks),
                                        std::move(behind));
    host->insert(menu);
    // Keyboard focus is what brings Escape to `keyPressEvent`; it is asked for once the layer is
    // in the host.
    menu->setFocus(Qt::PopupFocusReason);
    return menu;
}

MessageContextMenu::MessageContextMenu(const MessageItem &message, bool isPinned, QPoint position,
                                       MessageMenuCallbacks callbacks, QPixmap behind)
    : _message(message), _isPinned(isPinned), _position(position), _callbacks(std::move(callbacks)),
      _behind(std::move(behind)), _dark(theme::AppTheme::isDark()),
      _animController(std::make_unique<ui::Animator>()), _panelAnimController(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("messageContextMenu"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The items depend on the message, the pin state and the callbacks, and their number sets the
    // column's height, so they are settled before `layoutColumn`.
    _items = message_menu::visibleItems(_message, _isPinned, _callbacks);
    _animController->setDuration(kOpenMs);
    _animController->onTick([this] { update(); });
    _panelAnimController->setDuration(kPanelMs);
    layoutColumn();
    _animController->forward(0);
    GlobalHaptics::medium();
}

MessageContextMenu::~MessageContextMenu() {
    _animController->stop();
    // `finishDismiss` answers true. A menu destroyed without getting that far answers false here,
    // so code waiting on `closed()` is not left hanging.
    _panelAnimController->stop();
    // A layer removed with its window still answers its waiters.
    if (!_closed.future().isReady()) _closed.complete(false);
}

double MessageContextMenu::openValue() const { return _animController->value(); }
double MessageContextMenu::panelValue() const { return _panelAnimController->value(); }
double MessageContextMenu::blurRadius() const { return kMaxBlur * ui::curves::easeOut(openValue()); }

// Computes the column's size and lets `message_menu::place` position it in the layer. The bar is 7
// * 32 + 2 * 8 = 240 px wide and 48 px high; five items make a menu of 5 * 44 + 2 * 6 = 232 px.
// The cached picture is dropped because it was made for the old geometry.
void MessageContextMenu::layoutColumn() {
    const int barWidth = 7 * kReactionCell + 2 * kReactionPadding;
    const int barHeight = kReactionCell + 2 * kReactionPadding;
    const int menuHeight = int(_items.size()) * kItemHeight + 2 * kMenuPadding;
    _columnSize = QSize(std::max(barWidth, message_menu::kWidth), barHeight + message_menu::kPanelGap + menuHeight);
    _topLeft = message_menu::place(size(), _position, _columnSize);
    _columnCache = QPixmap();
}

// Places the column again from the original pointer position, so the layout made in the
// constructor is replaced once the layer gets its real size.
void MessageContextMenu::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutColumn();
}

QRect MessageContextMenu::reactionRect(int index) const {
    return QRect(_topLeft.x() + kReactionPadding + index * kReactionCell, _topLeft.y() + kReactionPadding,
                 kReactionCell, kReactionCell);
}

// The plus button takes the seventh cell, right after the six reactions at 0 to 5.
QRect MessageContextMenu::plusRect() const { return reactionRect(6); }

// Must agree with the menu panel's position in `targetAt` and `paintColumn`: all three put it one
// `kPanelGap` below the reaction bar.
QRect MessageContextMenu::itemRect(int index) const {
    const int menuTop = _topLeft.y() + kReactionCell + 2 * kReactionPadding + message_menu::kPanelGap;
    return QRect(_topLeft.x(), menuTop + kMenuPadding + index * kItemHeight, message_menu::kWidth, kItemHeight);
}

// Tests the cells and items before the panels, because the panels contain them and would otherwise
// hide them. Only the padding is left to answer `kMenuTargetPanel`, which keeps a click there from
// closing the menu.
int MessageContextMenu::targetAt(QPoint pos) const {
    for (int i = 0; i < 7; ++i)
        if (reactionRect(i).contains(pos)) return i;
    for (int i = 0; i < int(_items.size()); ++i)
        if (itemRect(i).contains(pos)) return kMenuTargetItem + i;
    const QRect bar(_topLeft, QSize(7 * kReactionCell + 2 * kReactionPadding, kReactionCell + 2 * kReactionPadding));
    // `QRect::bottom()` is the last row inside the rectangle, hence the + 1 to reach the true
    // lower edge.
    const QRect menu(_topLeft.x(), bar.bottom() + 1 + message_menu::kPanelGap, message_menu::kWidth,
                     int(_items.size()) * kItemHeight + 2 * kMenuPadding);
    if (bar.contains(pos) || menu.contains(pos)) return kMenuTargetPanel;
    return kMenuTargetNone;
}

void MessageContextMenu::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (_dismissing) return;
    // The target is remembered for the release to compare. A press outside the panels closes at
    // once, with whichever button it was made.
    _pressed = targetAt(event->position().toPoint());
    if (_pressed == kMenuTargetNone) _dismiss();
}

void MessageContextMenu::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (_dismissing || event->button() != Qt::LeftButton) return;
    const int target = targetAt(event->position().toPoint());
    // Taking the pressed target resets it, so one press can trigger at most one action. Pressing
    // one item and releasing over another does nothing.
    const int pressed = std::exchange(_pressed, kMenuTargetNone);
    if (target != pressed) return;
    if (target >= 0 && target < 6) _handleReaction(message_menu::quickReactions()[target]);
    else if (target == kMenuTargetPlus) _toggleEmojiPanel();
    else if (target >= kMenuTargetItem) _handleAction(_items[target - kMenuTargetItem].action);
}

void MessageContextMenu::mouseMoveEvent(QMouseEvent *event) {
    const int target = _dismissing ? kMenuTargetNone : targetAt(event->position().toPoint());
    const bool hand = (target >= 0 && target <= kMenuTargetPlus) || target >= kMenuTargetItem;
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A hover change rebuilds the whole column picture, so moves within the same target are left
    // without a repaint.
    if (target != _hover) {
        _hover = target;
        _columnCache = QPixmap();
        update();
    }
}

void MessageContextMenu::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    if (_hover != kMenuTargetNone) {
        _hover = kMenuTargetNone;
        _columnCache = QPixmap();
        update();
    }
}

void MessageContextMenu::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (!_dismissing) _dismiss();
        // Escape is consumed even while the menu is already closing, so it does not travel on to
        // the widgets behind.
        return;
    }
    QWidget::keyPressEvent(event);
}

void MessageContextMenu::_handleReaction(const QString &emoji) {
    if (_callbacks.onReaction) _callbacks.onReaction(emoji);
    _dismiss();
}

void MessageContextMenu::_toggleEmojiPanel() {
    _showEmojiPanel = !_showEmojiPanel;
    if (_showEmojiPanel) _panelAnimController->forward();
    else _panelAnimController->reverse();
}

void MessageContextMenu::_handleAction(MessageMenuAction action) {
    const std::function<void()> &callback = message_menu::callbackFor(action, _callbacks);
    // The reference points into `_callbacks`; passing it to `_dismiss` makes a copy that is kept
    // until the layer has closed.
    if (!callback) return; // nothing to do: the menu stays
    _dismiss(callback);
}

// Only the first call counts: a later one returns at once and its `after` is dropped. With the
// panel flag set, the panel runs back first and its end starts the layer's own reverse; otherwise
// the layer reverses straight away. Reversing also works when the menu is dismissed while still
// opening.
void MessageContextMenu::_dismiss(std::function<void()> after) {
    if (_dismissing) return;
    _dismissing = true;
    _after = std::move(after);
    _hover = kMenuTargetNone;
    _columnCache = QPixmap();
    auto closeLayer = [this] {
        // Installed before `reverse()` so the end of that run is caught; the flag makes sure a
        // forward run does not remove the layer.
        _animController->onFinished([this](bool forward) {
            if (!forward) finishDismiss();
        });
        _animController->reverse();
    };
    if (_showEmojiPanel) {
        _panelAnimController->onFinished([closeLayer](bool forward) {
            if (!forward) closeLayer();
        });
        _panelAnimController->reverse();
    } else {
        closeLayer();
    }
}

// Moves the callback and the completer into locals first, so both remain valid if a waiter or the
// callback brings the menu down. Deletion is deferred because this runs inside a callback of an
// animator the menu owns. The layer is hidden and `closed()` completed before `after` runs, so a
// dialog opened there does not appear under the menu.
void MessageContextMenu::finishDismiss() {
    std::function<void()> after = std::move(_after);
    Completer<bool> closed = _closed;
    hide();
    deleteLater();
    closed.complete(true);
    if (after) after();
}

// Paints in the layer's coordinates, using the same rectangles as the hit test; `paintEvent`
// shifts the painter so that the result lands in the cache.
void MessageContextMenu::paintColumn(QPainter &p) const {
    const QColor panel = _dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xFF, 0xFF, 0xFF);
    const QColor text = _dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E);
    const QColor hover = _dark ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 14);
    const QColor divider = _dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 24);
    const QColor red(0xFF, 0x3B, 0x30);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Reaction bar.
    const QRectF bar(_topLeft, QSizeF(7 * kReactionCell + 2 * kReactionPadding, kReactionCell + 2 * kReactionPadding));
    menuPanelShape(p, bar, panel, _dark);
    p.setFont(theme::appFont(24));
    p.setPen(text);
    const QStringList &reactions = message_menu::quickReactions();
    // Relies on `quickReactions()` having at least six entries, as does the release handler.
    for (int i = 0; i < 6; ++i) {
        const QRect cell = reactionRect(i);
        if (_hover == i) {
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawEllipse(cell);
            // The hover circle is drawn without a pen, so the text pen is set again for the emoji.
            p.setPen(text);
        }
        p.drawText(cell, Qt::AlignCenter, reactions[i]);
    }
    MessageMenuIcons::paintPlus(p, QRectF(plusRect()).adjusted(4, 4, -4, -4), text,
                                _hover == kMenuTargetPlus ? hover.darker(120) : hover);

    // Action menu.
    const QRectF menu(_topLeft.x(), bar.bottom() + message_menu::kPanelGap, message_menu::kWidth,
                      int(_items.size()) * kItemHeight + 2 * kMenuPadding);
    menuPanelShape(p, menu, panel, _dark);
    p.setFont(theme::appFont(14));
    for (int i = 0; i < int(_items.size()); ++i) {
        const QRect r = itemRect(i);
        const MessageMenuItem &item = _items[i];
        if (_hover == kMenuTargetItem + i) p.fillRect(r.adjusted(4, 1, -4, -1), hover);
        // Dividers sit on the border between two items, so the first item has none and n items get
        // n - 1.
        if (i > 0) p.fillRect(QRectF(r.left() + 16, r.top() - 0.25, r.width() - 32, 0.5), divider);
        const QColor c = item.destructive ? red : text;
        MessageMenuIcons::paint(p, item.action, QRectF(r.left() + 16, r.center().y() - 8.5, 18, 18), c,
                                item.action == MessageMenuAction::pin && _isPinned);
        p.setPen(c);
        // The label starts 44 px in, after the margin, the 18 px icon and a 10 px gap; taking 60
        // from the width leaves 16 px on the right.
        p.drawText(QRect(r.left() + 16 + 18 + 10, r.top(), r.width() - 60, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, item.label);
    }
}

void MessageContextMenu::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const double t = openValue();
    const double fade = ui::curves::easeOut(t);
    // Backdrop: the blurred window faded in with the blur radius, then the tint.
    if (!_behind.isNull() && t > 0) {
        // Dividing the radius by its maximum gives the eased progress from 0 to 1: the blur itself
        // is fixed, and only its opacity follows the animation.
        p.setOpacity(std::clamp(blurRadius() / kMaxBlur, 0.0, 1.0));
        p.drawPixmap(0, 0, _behind);
        p.setOpacity(1.0);
    }
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.3 * fade)));

    // The column, drawn once at full size, then faded and scaled about its centre.
    const qreal dpr = devicePixelRatioF();
    // The cache extends 8 px beyond the column on each side, so that the panel shadow, which
    // reaches 7 px below, is not cut off.
    const QRect column(_topLeft - QPoint(8, 8), _columnSize + QSize(16, 16));
    if (_columnCache.isNull()) {
        // Allocated in device pixels: at a ratio of 2, a 256 px wide area gets 512 pixels and
        // stays sharp.
        QPixmap cache(column.size() * dpr);
        cache.setDevicePixelRatio(dpr);
        cache.fill(Qt::transparent);
        QPainter cp(&cache);
        cp.translate(-column.topLeft());
        paintColumn(cp);
        cp.end();
        _columnCache = cache;
    }
    // Grows from 0.8 to 1.0, passing 1.0 briefly because `easeOutBack` overshoots. The finished
    // state uses exactly 1.0, so the column rests at its natural size.
    const double scale = 0.8 + 0.2 * (t >= 1.0 ? 1.0 : ui::curves::easeOutBack(t));
    p.setOpacity(fade);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(QRect(_topLeft, _columnSize)).center();
    // Moving the centre to the origin, scaling, and moving back keeps the column's middle in place
    // while it grows.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.drawPixmap(column.topLeft(), _columnCache);
}

} // namespace lirune
