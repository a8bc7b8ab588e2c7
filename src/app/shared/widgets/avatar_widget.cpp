#include "shared/widgets/avatar_widget.h"

#include "shared/widgets/avatar_images.h"

#include <QPainter>
#include <QPointer>
#include <cmath>

namespace lirune {

AvatarWidget::AvatarWidget(AvatarSpec spec, QWidget *parent) : QWidget(parent), _spec(std::move(spec)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    applySize();
    computeVisuals();
    startLoading();
}

QSize AvatarWidget::sizeHint() const {
    const int side = int(std::ceil(_spec.size));
    return {side, side};
}

void AvatarWidget::applySize() { setFixedSize(sizeHint()); }

void AvatarWidget::computeVisuals() {
    _gradient = AvatarPainter::gradientFor(_spec);
    _initial = AvatarPainter::initialOf(_spec.name);
}

void AvatarWidget::setSpec(const AvatarSpec &spec) {
    const AvatarSpec old = _spec;
    _spec = spec;
    if (old.size != spec.size) applySize();
    if (old.name != spec.name || old.nicknameColor != spec.nicknameColor || old.colorId != spec.colorId)
        computeVisuals();
    if (old.imageUrl == spec.imageUrl) {
        // Same address, new size: the picture at the new decode size.
        if (old.size != spec.size && _localFile) useFile(*_localFile);
        update();
        return;
    }
    _localFile.reset();
    _cacheChecked = false;
    _picture = QImage();
    startLoading();
    update();
}

void AvatarWidget::startLoading() {
    if (_spec.imageUrl.isEmpty()) return;
    trySyncHit();
    if (!_localFile) loadFromCache(_spec.imageUrl);
}

void AvatarWidget::trySyncHit() {
    if (const auto file = AvatarFileMemo::instance().existingFile(_spec.imageUrl)) {
        _cacheChecked = true;
        useFile(*file);
    }
}

void AvatarWidget::useFile(const QString &file) {
    _localFile = file;
    const int px = AvatarPainter::decodeSize(_spec.size);
    _picture = AvatarImages::cached(file, px);
    if (_picture.isNull()) decodePicture(_spec.imageUrl, file);
}

QCoro::Task<void> AvatarWidget::loadFromCache(QString url) {
    QPointer<AvatarWidget> self(this);
    const std::optional<QString> file = co_await AvatarImages::resolveFile(url);
    if (!self || self->_spec.imageUrl != url) co_return; // gone, or another address meanwhile
    self->_cacheChecked = true;
    if (file) self->useFile(*file);
    self->update();
}

QCoro::Task<void> AvatarWidget::decodePicture(QString url, QString file) {
    QPointer<AvatarWidget> self(this);
    const int px = AvatarPainter::decodeSize(_spec.size);
    const QImage image = co_await AvatarImages::decode(file, px);
    if (!self || self->_spec.imageUrl != url || self->_localFile != file) co_return;
    if (AvatarPainter::decodeSize(self->_spec.size) != px) co_return; // resized meanwhile; a newer decode runs
    self->_picture = image; // a file that cannot be read keeps the placeholder
    self->update();
}

void AvatarWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const double side = _spec.size;
    const QRectF box(0, 0, side, side);
    if (showsPicture()) AvatarPainter::paintImage(p, box, _picture, _spec.borderRadius);
    else AvatarPainter::paintPlaceholder(p, box, _initial, _gradient, _spec.borderRadius);
}

} // namespace lirune
