/*
 * Shows content above a window as a dialog, popup or bottom sheet and delivers one result through
 * a future. showModal() wraps the content in a route, puts it on the overlay and starts it; a
 * single animator then drives both layout and painting. Dialogs and popups are painted from a
 * snapshot while they move, with the live content hidden, whereas a sheet slides with its real
 * widgets. close() completes the result and runs the animation backwards, after which the route
 * deletes itself. Sheets can also be dragged, with the application's mouse events watched until
 * the release.
 */
#include "core/ui/modal_route.h"

#include "core/i18n/live_texts.h"
#include "core/theme/app_theme.h"
#include "core/ui/animation.h"
#include "core/ui/overlay_host.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lirune::ui {

struct ModalRoute::Anim {
    Animator animator;
    QPixmap snapshot; // the dialog card while it fades
};

namespace {
// of() casts a widget to ModalRoute on the strength of this property alone, so it must not be set
// on a widget of another type.
constexpr const char *kModalProperty = "_lirune_modal_route";
constexpr int kDialogMargin = 40;
} // namespace

ModalRoute::ModalRoute(QWidget *content, Kind kind, ModalOptions options)
    : _content(content), _kind(kind), _options(options), _anim(std::make_unique<Anim>()) {
    setObjectName(kind == Kind::dialog      ? QStringLiteral("modalDialog")
                  : kind == Kind::popup ? QStringLiteral("modalPopup")
                                        : QStringLiteral("modalBottomSheet"));
    setProperty(kModalProperty, true);
    setFocusPolicy(Qt::StrongFocus);
    // Parenting hands the content to the route, which destroys it along with itself.
    _content->setParent(this);
    _content->setAttribute(Qt::WA_StyledBackground, false);
    if (kind == Kind::dialog && options.scaleInMs > 0) {
        // Without a second argument the reverse run takes the same time as the forward one.
        _anim->animator.setDuration(options.scaleInMs);
        _anim->animator.setCurves(curves::linear, curves::linear);
    } else if (kind == Kind::dialog) {
        _anim->animator.setDuration(150, 100);
        _anim->animator.setCurves(curves::easeOut, curves::easeIn);
    } else if (kind == Kind::popup) {
        _anim->animator.setDuration(150, 100);
        _anim->animator.setCurves(curves::easeOutBack, curves::easeIn);
    } else {
        _anim->animator.setDuration(250, 200);
        _anim->animator.setCurves(curves::fastOutSlowIn, curves::easeIn);
    }
    // The layout is redone on each tick because a sheet's position depends on the animated value.
    _anim->animator.onTick([this] {
        place();
        update();
    });
    // Once open, the snapshot gives way to the live content, which receives the focus. Once
    // closed, the route is deleted later, since this code runs inside a callback of the animator
    // it owns.
    _anim->animator.onFinished([this](bool forward) {
        if (forward) {
            _anim->snapshot = QPixmap();
            _content->show();
            _content->setFocus();
        } else {
            deleteLater();
        }
    });
}

ModalRoute::~ModalRoute() {
    if (_dragStartY) qApp->removeEventFilter(this);
    // A route destroyed without close(), for instance along with its window, still completes with
    // an invalid QVariant, so whoever waits on the future is not left hanging.
    if (!_result.isCompleted()) _result.complete(QVariant());
}

ModalRoute *ModalRoute::of(const QWidget *content) {
    // The search starts at the widget itself and stops at the nearest route, so content in a
    // nested modal closes the inner one.
    for (const QWidget *w = content; w; w = w->parentWidget()) {
        if (w->property(kModalProperty).isValid()) return static_cast<ModalRoute *>(const_cast<QWidget *>(w));
    }
    return nullptr;
}

void ModalRoute::closeFrom(const QWidget *content, const QVariant &result) {
    if (ModalRoute *m = of(content)) m->close(result);
}

void ModalRoute::close(const QVariant &result) {
    // The first call decides the result; later ones are ignored while the route fades out.
    if (_closing) return;
    _closing = true;
    if (_kind != Kind::bottomSheet) {
        // Child widgets cannot be scaled and faded by paintEvent(), so a picture taken now stands
        // in for them during the closing animation.
        _anim->snapshot = _content->grab();
        _content->hide();
    }
    _anim->animator.reverse();
    // The result goes out as closing begins, not after the animation. Even if reverse() finishes
    // at once, deletion is deferred, so the route still exists here.
    _result.complete(result);
}

void ModalRoute::start() {
    // Placed before the grab so that the snapshot is taken at the final size.
    place();
    if (_kind != Kind::bottomSheet) {
        _content->show();
        _anim->snapshot = _content->grab();
        _content->hide();
    } else {
        _content->show();
    }
    // The route holds the focus while the content is hidden, so Esc already works during the
    // opening animation.
    setFocus();
    _anim->animator.forward(0.0);
}

namespace {

// The height content asks for at a width: its height for that width when it
// has one, else its size hint, else its smallest size; within its own
// minimum and maximum (a painted widget of fixed height has no size hint).
int contentHeight(const QWidget *content, int width) {
    int h = content->hasHeightForWidth() ? content->heightForWidth(width) : -1;
    if (h < 0) h = content->sizeHint().height();
    if (h < 0) h = content->minimumSizeHint().height();
    // The inner max keeps the upper bound from falling below the lower one, as std::clamp
    // requires.
    return std::clamp(h, content->minimumHeight(), std::max(content->minimumHeight(), content->maximumHeight()));
}

} // namespace

void ModalRoute::place() {
    const double v = _anim->animator.curved();
    if (_kind == Kind::popup) {
        _content->setGeometry(QRect(_options.position, _content->sizeHint()));
    } else if (_kind == Kind::dialog) {
        const int maxW = std::min(width() - 2 * kDialogMargin, 560);
        // At least 280 and at most 560 px wide, with 40 px kept free at the window's edges: in a
        // 1000 px window a hint of 200 becomes 280 and one of 700 becomes 560. The height is then
        // measured anew, because wrapped text changes with the width.
        QSize hint = _content->sizeHint().expandedTo(QSize(280, 0)).boundedTo(QSize(maxW, height() - 2 * kDialogMargin));
        hint.setHeight(std::min(height() - 2 * kDialogMargin, contentHeight(_content, hint.width())));
        _content->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    } else {
        const int w = std::min(width(), _options.maxWidth);
        int h = contentHeight(_content, w);
        if (resizableSheet()) {
            // Until a drag sets _sheetHeight the content's own height is used. With a window of
            // 800 and fractions 0.3 and 0.9 the range is 240 to 720, so content of 200 gets 240.
            h = std::clamp(_sheetHeight.value_or(h), int(height() * _options.sheetMinFraction),
                           int(height() * _options.sheetMaxFraction));
        } else {
            h = std::min(h, int(height() * 0.9));
        }
        // Only the top edge moves. In a window of 800, a sheet of 400 at v = 0.25 starts at 700
        // and shows 100 px; a downward drag adds to that.
        const int y = height() - int(h * v) + _dragOffset;
        _content->setGeometry((width() - w) / 2, y, w, h);
    }
}

void ModalRoute::resizeEvent(QResizeEvent *) { place(); }

bool ModalRoute::resizableSheet() const {
    // The second condition also keeps the bounds in place() in the order std::clamp needs.
    return _kind == Kind::bottomSheet && _options.sheetMinFraction > 0 &&
           _options.sheetMaxFraction >= _options.sheetMinFraction;
}

void ModalRoute::paintEvent(QPaintEvent *) {
    const auto &theme = theme::AppTheme::active();
    const double v = _anim->animator.curved();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor barrier = _options.barrierColor;
    // easeOutBack goes above 1, so opacity is clamped here and below. The popup's scale uses the
    // raw value, which produces its slight overshoot.
    barrier.setAlphaF(barrier.alphaF() * std::clamp(v, 0.0, 1.0));
    p.fillRect(rect(), barrier);
    const QRectF box = _content->geometry();
    QPainterPath path;
    if (_kind == Kind::popup) {
        // Grows from its top centre; the content draws its own face.
        const QPointF origin(box.center().x(), box.top());
        const double scale = 0.8 + 0.2 * v;
        p.translate(origin);
        p.scale(scale, scale);
        p.translate(-origin);
        p.setOpacity(std::clamp(v, 0.0, 1.0));
        if (!_anim->snapshot.isNull()) p.drawPixmap(box.topLeft(), _anim->snapshot);
    } else if (_kind == Kind::dialog) {
        // The card grows from 90 % while it fades in, or from nothing when
        // it scales in.
        const bool scalesIn = _options.scaleInMs > 0;
        const double scale = scalesIn ? std::max(v, 0.0) : 0.9 + 0.1 * v;
        // Moving the origin to the centre and back makes the scale act around the middle of the
        // card.
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        if (!scalesIn) p.setOpacity(std::clamp(v, 0.0, 1.0));
        path.addRoundedRect(box, theme.dialog.radius, theme.dialog.radius);
        p.fillPath(path, theme.dialog.background);
        if (!_anim->snapshot.isNull()) p.drawPixmap(box.topLeft(), _anim->snapshot);
    } else if (!_options.transparentSheet) {
        const double r = theme.bottomSheet.topRadius;
        // Only the top corners are rounded; the square bottom meets the window's edge when the
        // sheet is at rest.
        path.moveTo(box.left(), box.bottom() + 1);
        path.lineTo(box.left(), box.top() + r);
        path.quadTo(box.left(), box.top(), box.left() + r, box.top());
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.right(), box.top(), box.right(), box.top() + r);
        path.lineTo(box.right(), box.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, theme.bottomSheet.background);
    }
}

void ModalRoute::mousePressEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (!_content->geometry().contains(at)) {
        if (_options.barrierDismissible) close();
    } else if (_kind == Kind::bottomSheet && _options.enableDrag && !_closing) {
        // A press on the sheet that no control of the content took. The
        // moves and the release may go to the widget under the press (a label
        // that takes moves for its links): the application's events are
        // watched until the release.
        _dragStartY = at.y() - _dragOffset;
        _dragStartHeight = _content->height() + _dragOffset;
        _dragMoved = false;
        qApp->installEventFilter(this);
    }
    // Presses outside the content are accepted too, even when they do not dismiss, so they do not
    // travel on to the parent widget.
    event->accept();
}

void ModalRoute::mouseMoveEvent(QMouseEvent *event) { dragTo(event->position().toPoint().y()); }

void ModalRoute::mouseReleaseEvent(QMouseEvent *) { endDrag(); }

bool ModalRoute::eventFilter(QObject *watched, QEvent *event) {
    if (!_dragStartY || (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    // Events of widgets outside this route are left alone, although the filter sees the whole
    // application.
    if (!w || (w != this && !isAncestorOf(w))) return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Only a press that moved the sheet is a drag: a still press and release
    // is a tap, and the content under it must see its release.
    if (event->type() == QEvent::MouseMove) {
        // Positions arrive relative to the watched widget, which moves with the sheet, so they are
        // mapped to the route before being compared with the start.
        dragTo(w->mapTo(this, mouse->position().toPoint()).y());
        return _dragMoved;
    }
    const bool dragged = _dragMoved;
    endDrag();
    return dragged;
}

void ModalRoute::dragTo(int y) {
    if (!_dragStartY || _closing) return;
    const int moved = y - *_dragStartY;
    if (resizableSheet()) {
        // Up and down the height changes; below the smallest height the sheet moves down.
        const int lowest = int(height() * _options.sheetMinFraction);
        const int highest = int(height() * _options.sheetMaxFraction);
        // With limits 240 and 720 and a start height of 300, dragging down by 100 wants 200: the
        // height stops at 240 and the remaining 40 push the sheet down. Dragging up by 500 wants
        // 800 and stops at 720.
        const int wanted = std::min(_dragStartHeight - moved, highest);
        _sheetHeight = std::max(wanted, lowest);
        _dragOffset = std::max(0, lowest - wanted);
        // Once moved, a resizable sheet counts as dragged even if the pointer returns to its
        // start. A plain sheet, below, counts as a tap again when it is back in place.
        _dragMoved = _dragMoved || moved != 0;
    } else {
        _dragOffset = std::max(0, moved);
        _dragMoved = _dragOffset > 0;
    }
    place();
    update();
}

void ModalRoute::endDrag() {
    if (!_dragStartY) return;
    _dragStartY.reset();
    qApp->removeEventFilter(this);
    if (_closing) return;
    // Dragged down by more than half its height the sheet closes: at 400 px high, 200 returns it
    // and 201 closes it. The offset is kept on closing, so the slide continues from where it was
    // released.
    if (_dragOffset * 2 > _content->height()) {
        close();
        return;
    }
    _dragOffset = 0;
    place();
    update();
}

void ModalRoute::keyPressEvent(QKeyEvent *event) {
    // Esc follows the same permission as a press on the barrier. Without it the key goes on to the
    // default handling.
    if (event->key() == Qt::Key_Escape && _options.barrierDismissible) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

SharedFuture<QVariant> showModal(QWidget *context, QWidget *content, ModalRoute::Kind kind, ModalOptions options) {
    OverlayHost *host = OverlayHost::of(context);
    if (!host) {
        // This function takes ownership of the content even on failure, and the caller gets a
        // future already completed with an invalid QVariant.
        delete content;
        Completer<QVariant> none;
        none.complete(QVariant());
        return none.future();
    }
    auto *route = new ModalRoute(content, kind, options);
    auto future = route->result();
    host->insert(route);
    // Started after insertion, since place() computes the layout from the route's own width and
    // height.
    route->start();
    return future;
}

SharedFuture<QVariant> showDialog(QWidget *context, QWidget *content, ModalOptions options) {
    return showModal(context, content, ModalRoute::Kind::dialog, options);
}

SharedFuture<QVariant> showBottomSheet(QWidget *context, QWidget *content, ModalOptions options) {
    return showModal(context, content, ModalRoute::Kind::bottomSheet, options);
}

SharedFuture<QVariant> showPopup(QWidget *context, QWidget *content, ModalOptions options) {
    return showModal(context, content, ModalRoute::Kind::popup, options);
}

SharedFuture<QVariant> showConfirmDialog(QWidget *context, const ConfirmSpec &spec) {
    const auto &theme = theme::AppTheme::active();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("confirmDialog"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 16);
    col->setSpacing(12);
    // Each text is set now and again after a language change while open.
    i18n::LiveTexts *live = i18n::LiveTexts::of(box);
    if (!spec.title.isEmpty()) {
        auto *title = new QLabel(box);
        title->setTextFormat(Qt::PlainText);
        title->setFont(theme.text.titleLarge.font());
        live->bindTo(title, spec.title, &QLabel::setText);
        col->addWidget(title);
    }
    if (!spec.message.isEmpty()) {
        auto *message = new QLabel(box);
        message->setTextFormat(Qt::PlainText);
        // Wrapping gives the box a height that depends on its width, which contentHeight() asks
        // for when the dialog is placed.
        message->setWordWrap(true);
        message->setFont(theme.text.bodyMedium.font());
        live->bindTo(message, spec.message, &QLabel::setText);
        col->addWidget(message);
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // A button the caller left unnamed says the current language's own word.
    auto *cancel = new QPushButton(box);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    live->bindTo(cancel, spec.cancelText.isEmpty() ? i18n::LiveText::key(u"cancel") : spec.cancelText,
                 &QAbstractButton::setText);
    auto *confirm = new QPushButton(box);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setFlat(true);
    live->bindTo(confirm, spec.confirmText.isEmpty() ? i18n::LiveText::key(u"confirm") : spec.confirmText,
                 &QAbstractButton::setText);
    if (spec.destructive) confirm->setStyleSheet(QStringLiteral("color:#E53935;"));
    row->addWidget(cancel);
    row->addWidget(confirm);
    col->addLayout(row);
    // The route is looked up at the click because the box has none yet at this point. Cancel
    // yields false and confirm true, while dismissal yields an invalid QVariant, whose toBool() is
    // false as well.
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { ModalRoute::closeFrom(box, false); });
    QObject::connect(confirm, &QPushButton::clicked, box, [box] { ModalRoute::closeFrom(box, true); });
    return showDialog(context, box);
}

} // namespace lirune::ui
