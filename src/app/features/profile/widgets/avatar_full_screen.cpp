#include "features/profile/widgets/avatar_full_screen.h"

#include "core/ui/animation.h"
#include "core/ui/overlay_host.h"
#include "shared/widgets/avatar_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirune {

AvatarFullScreen *AvatarFullScreen::open(QWidget *context, const AvatarSpec &spec, SourceFinder source) {
    ui::OverlayHost *host = context ? ui::OverlayHost::of(context) : nullptr;
    if (!host) return nullptr;
    auto *layer = new AvatarFullScreen(spec, std::move(source), host->widget());
    host->insert(layer);
    layer->show();
    return layer;
}

AvatarFullScreen::AvatarFullScreen(const AvatarSpec &spec, SourceFinder source, QWidget *host)
    : QWidget(host), _spec(spec), _findSource(std::move(source)), _flight(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("avatarFullScreen"));
    _spec.size = kAvatarSize;
    _spec.nicknameColor.clear(); // the large avatar carries no style
    _spec.borderRadius.reset();
    _avatar = new AvatarWidget(_spec, this);
    _avatar->setObjectName(QStringLiteral("avatarFullScreenAvatar"));
    _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    _avatar->hide();
    if (host) setGeometry(host->rect());

    _source = _findSource ? _findSource() : nullptr;
    _from = sourceRect();
    if (_source) _source->hide();
    _flight->setDuration(kTransitionMs);
    _flight->setCurves(ui::curves::fastOutSlowIn);
    _flight->onTick([this] { update(); });
    _flight->onFinished([this](bool forward) { landed(forward); });
    _flight->forward(0);
}

AvatarFullScreen::~AvatarFullScreen() {
    if (_source) _source->show();
}

QRectF AvatarFullScreen::restingRect() const {
    return QRectF((width() - kAvatarSize) / 2.0, (height() - kAvatarSize) / 2.0, kAvatarSize, kAvatarSize);
}

QRectF AvatarFullScreen::sourceRect() const {
    if (!_source || !parentWidget() || !_source->window()->isAncestorOf(this)) return {};
    const QPoint topLeft = _source->mapTo(_source->window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    return QRectF(topLeft, QSizeF(_source->size()));
}

QRectF AvatarFullScreen::avatarRect() const {
    const QRectF to = restingRect();
    if (_from.isEmpty()) return to;
    const double t = _flight->curved();
    return QRectF(_from.x() + (to.x() - _from.x()) * t, _from.y() + (to.y() - _from.y()) * t,
                  _from.width() + (to.width() - _from.width()) * t, _from.height() + (to.height() - _from.height()) * t);
}

void AvatarFullScreen::close() {
    if (_closing) return;
    _closing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Back to where the avatar now is on the page, hidden while the big one flies.
    AvatarWidget *now = _findSource ? _findSource() : nullptr;
    if (now != _source) {
        if (_source) _source->show();
        _source = now;
        if (_source) _source->hide();
    }
    _from = sourceRect();
    _avatar->hide();
    _flight->reverse();
    update();
}

void AvatarFullScreen::landed(bool forward) {
    if (forward) {
        _avatar->move(restingRect().topLeft().toPoint());
        _avatar->show();
        update();
        return;
    }
    if (_source) _source->show();
    _source = nullptr;
    deleteLater();
}

void AvatarFullScreen::resizeEvent(QResizeEvent *) { _avatar->move(restingRect().topLeft().toPoint()); }

void AvatarFullScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor barrier(0, 0, 0, kBarrierAlpha);
    barrier.setAlphaF(barrier.alphaF() * _flight->value());
    p.fillRect(rect(), barrier);
    if (_avatar->isVisible()) return;
    // In flight: the big avatar's picture, else the small one's, scaled to the moving square.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage &picture = !_avatar->picture().isNull() || !_source ? _avatar->picture() : _source->picture();
    const QRectF box = avatarRect();
    if (_from.isEmpty()) p.setOpacity(_flight->curved());
    AvatarPainter::paint(p, box, _spec, picture);
}

void AvatarFullScreen::mousePressEvent(QMouseEvent *e) {
    _pressed = e->button() == Qt::LeftButton;
    e->accept();
}

void AvatarFullScreen::mouseReleaseEvent(QMouseEvent *e) {
    e->accept();
    if (!_pressed || e->button() != Qt::LeftButton) return;
    _pressed = false;
    close();
}

} // namespace lirune
