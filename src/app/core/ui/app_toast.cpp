/*
 * Shows one short message at a time for the whole process, as a view placed on the overlay of a
 * window. The view drives its own life from its constructor: it fades in, a first timer starts the
 * fade out, and a second one deletes it. A shared weak pointer names the current view, and show()
 * uses it to remove the previous one.
 */
#include "core/ui/app_toast.h"

#include "core/theme/app_fonts.h"
#include "core/ui/animation.h"
#include "core/ui/overlay_host.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QWidget>

namespace lirune::ui {
namespace {

class ToastView final : public QWidget {
public:
    ToastView(QString message, int durationMs) : _message(std::move(message)) {
        setObjectName(QStringLiteral("appToast"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        _font = theme::appFont(13.5, QFont::Medium);
        _fade.setDuration(AppToast::kFadeMs);
        _fade.setCurves(curves::easeOut);
        _fade.onTick([this] { update(); });
        _fade.forward(0.0);
        _fadeOut = scheduler().singleShot(durationMs, [this] { _fade.reverse(); });
        QPointer<ToastView> self(this);
        // Both timers count from creation. With 1600 ms the fade out runs from 1600 to about 1800,
        // and the removal at 1850 leaves 50 ms to spare. The weak pointer covers a view that was
        // deleted earlier by a newer toast or with its window.
        _removal = scheduler().singleShot(durationMs + 250, [self] {
            if (self && AppToast::current() == self) delete self.data();
        });
    }
    QString message() const { return _message; }
    double opacity() const { return _fade.curved(); }

protected:
    void paintEvent(QPaintEvent *) override {
        const double opacity = _fade.curved();
        if (opacity <= 0.0) return;
        // The 32 is the 16 px padding on both sides, added back to the box below. A 400 px window
        // leaves 320 px for text and a box of at most 352 px.
        const int maxTextWidth = std::max(40, width() - 48 - 32);
        QFontMetricsF fm(_font);
        const QRectF textBounds = fm.boundingRect(QRectF(0, 0, maxTextWidth, 10000),
                                                  Qt::AlignHCenter | Qt::TextWordWrap, _message);
        const QSizeF box(textBounds.width() + 32, textBounds.height() + 18);
        const double bottom = height() - height() * 0.16;
        const QRectF rect((width() - box.width()) / 2.0, bottom - box.height(), box.width(), box.height());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        QPainterPath path;
        path.addRoundedRect(rect, 18, 18);
        p.fillPath(path, QColor(0, 0, 0, int(0.78 * 255)));
        p.setPen(Qt::white);
        p.setFont(_font);
        p.drawText(rect.adjusted(16, 9, -16, -9), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, _message);
    }

private:
    QString _message;
    QFont _font;
    Animator _fade;
    TimerHandle _fadeOut;
    TimerHandle _removal;
};

// A weak pointer, so it turns null by itself when the view is destroyed along with its parent.
QPointer<QWidget> &currentToast() {
    static QPointer<QWidget> current;
    return current;
}

} // namespace

void AppToast::show(QWidget *context, const QString &message, int durationMs) {
    OverlayHost *host = OverlayHost::of(context);
    if (!host) return;
    if (QWidget *old = currentToast()) delete old;
    currentToast() = nullptr;
    auto *view = new ToastView(message, durationMs);
    currentToast() = view;
    host->insert(view);
}

QWidget *AppToast::current() { return currentToast(); }

} // namespace lirune::ui
