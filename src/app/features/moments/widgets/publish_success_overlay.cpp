#include "features/moments/widgets/publish_success_overlay.h"

#include "core/i18n/current_texts.h"
#include "core/ui/overlay_host.h"
#include "shared/widgets/lottie_animation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace lirune {

const char *const PublishSuccessOverlay::kAsset = ":/assets/emoji/lottie/sparkles.json";

PublishSuccessOverlay *PublishSuccessOverlay::show(QWidget *context) {
    ui::OverlayHost *host = ui::OverlayHost::of(context);
    if (!host) return nullptr;
    auto *overlay = new PublishSuccessOverlay(host->widget());
    QPointer<PublishSuccessOverlay> guard(overlay);
    overlay->onComplete = [guard] {
        if (guard) guard->deleteLater();
    };
    host->insert(overlay);
    overlay->QWidget::show();
    return overlay;
}

PublishSuccessOverlay::PublishSuccessOverlay(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("publishSuccessOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    _sparkles = LottieAnimation::load(QString::fromLatin1(kAsset));
    _startMs = scheduler().nowMs();
    _controller.setDuration(kAnimationMs, kAnimationMs);
    _controller.onTick([this] { update(); });
    _controller.onFinished([this](bool forward) {
        if (!forward && onComplete) onComplete();
    });
    _controller.forward(0);
    _reverseTimer = scheduler().singleShot(kReverseAtMs, [this] { _controller.reverse(); });
}

PublishSuccessOverlay::~PublishSuccessOverlay() = default;

void PublishSuccessOverlay::mousePressEvent(QMouseEvent *event) { event->accept(); }
void PublishSuccessOverlay::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

void PublishSuccessOverlay::paintEvent(QPaintEvent *) {
    const double t = _controller.value();
    const double scale = 0.5 + 0.5 * ui::curves::elasticOut(t);
    const double fade = ui::curves::easeOut(t);
    if (fade <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(fade, 0.0, 1.0));
    const QPointF centre = rect().center();
    p.translate(centre);
    p.scale(scale, scale);
    QFont f = font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    const QString text = i18n::currentTexts().get(u"moment_published");
    const int tw = QFontMetrics(f).horizontalAdvance(text);
    const QRectF pill(-tw / 2.0 - 20, kAnimationBox / 2.0 - 30 + 8, tw + 40, 40);
    const QRectF box(-kAnimationBox / 2.0, -kAnimationBox / 2.0 - 30, kAnimationBox, kAnimationBox);
    if (_sparkles && _sparkles->isValid()) {
        const double dpr = devicePixelRatioF();
        const int px = std::max(1, int(kAnimationBox * dpr));
        const qint64 elapsed = scheduler().nowMs() - _startMs;
        p.drawImage(box, _sparkles->frame(_sparkles->frameAt(elapsed), QSize(px, px)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0xCC));
    p.drawRoundedRect(pill, 20, 20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, text);
}

} // namespace lirune
