#include "shared/widgets/avatar_painter.h"

#include "core/theme/app_fonts.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <unicode/ubrk.h>

namespace lirune {

QString AvatarPainter::firstGrapheme(const QString &text) {
    if (text.isEmpty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(text.utf16()),
                                   int32_t(text.size()), &status);
    if (U_FAILURE(status) || !it) {
        if (it) ubrk_close(it);
        // Without ICU's rules: one code point.
        return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
    }
    const int32_t end = ubrk_following(it, 0);
    ubrk_close(it);
    return text.left(end == UBRK_DONE ? text.size() : end);
}

QString AvatarPainter::initialOf(const QString &name) {
    if (name.isEmpty()) return QStringLiteral("?");
    // Lists paint the same few names again and again; finding a grapheme
    // opens an ICU break iterator, so each name's initial is found once.
    thread_local QHash<QString, QString> initials;
    auto it = initials.constFind(name);
    if (it != initials.constEnd()) return *it;
    if (initials.size() >= 2048) initials.clear();
    const QString initial = firstGrapheme(name).toUpper();
    initials.insert(name, initial);
    return initial;
}

AvatarGradient AvatarPainter::gradientFor(const AvatarSpec &spec) {
    return AvatarPalette::backgroundGradient(spec.colorId ? *spec.colorId : spec.name, spec.nicknameColor);
}

QPainterPath AvatarPainter::shape(const QRectF &rect, std::optional<double> radius) {
    QPainterPath path;
    if (radius) path.addRoundedRect(rect, *radius, *radius);
    else path.addEllipse(rect);
    return path;
}

namespace {

void fillPlaceholder(QPainter &p, const QRectF &rect, const QString &initial, const AvatarGradient &gradient,
                     std::optional<double> radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    fill.setColorAt(0, gradient.first);
    fill.setColorAt(1, gradient.second);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(AvatarPainter::shape(rect, radius));
    p.setPen(Qt::white);
    p.setFont(theme::appFont(rect.height() * 0.42, QFont::Medium));
    p.drawText(rect, Qt::AlignCenter, initial);
    p.restore();
}

// A placeholder as painted at one size, scale and sub-pixel offset.
struct PlaceholderKey {
    QString initial;
    QRgb first = 0, second = 0;
    double width = 0, height = 0, radius = -1, scale = 1;
    int offsetX = 0, offsetY = 0; // quarters of a device pixel
    bool operator==(const PlaceholderKey &) const = default;
};

size_t qHash(const PlaceholderKey &k, size_t seed = 0) {
    return qHashMulti(seed, k.initial, k.first, k.second, k.width, k.height, k.radius, k.scale, k.offsetX, k.offsetY);
}

} // namespace

void AvatarPainter::paintPlaceholder(QPainter &p, const QRectF &rect, const QString &initial,
                                     const AvatarGradient &gradient, std::optional<double> radius) {
    // Lists paint the same placeholders again and again: each is filled once
    // into a picture whose pixels are then copied. Filling the antialiased
    // gradient shape costs far more, and hands its lines to worker threads
    // the painting then waits for.
    const QTransform device = p.deviceTransform();
    const double scale = device.m11();
    if (p.transform().type() > QTransform::TxTranslate || device.type() > QTransform::TxScale ||
        device.m22() != scale || scale <= 0 || rect.isEmpty() || rect.width() > 512 || rect.height() > 512) {
        fillPlaceholder(p, rect, initial, gradient, radius);
        return;
    }
    const QPointF at = device.map(rect.topLeft());
    int offsetX = qRound((at.x() - std::floor(at.x())) * 4), offsetY = qRound((at.y() - std::floor(at.y())) * 4);
    const QPointF base(std::floor(at.x()) + offsetX / 4, std::floor(at.y()) + offsetY / 4);
    offsetX %= 4;
    offsetY %= 4;
    const PlaceholderKey key{initial, gradient.first.rgba(), gradient.second.rgba(), rect.width(), rect.height(),
                             radius.value_or(-1), scale, offsetX, offsetY};
    // Bounded by bytes: a few hundred placeholders of list size.
    thread_local QCache<PlaceholderKey, QImage> pictures(4 * 1024 * 1024);
    const QImage *picture = pictures.object(key);
    if (!picture) {
        auto *made = new QImage(int(std::ceil(rect.width() * scale)) + 1, int(std::ceil(rect.height() * scale)) + 1,
                                QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        made->setDevicePixelRatio(scale);
        {
            QPainter ip(made);
            fillPlaceholder(ip, QRectF(QPointF(offsetX / 4.0 / scale, offsetY / 4.0 / scale), rect.size()), initial,
                            gradient, radius);
        }
        const qsizetype cost = made->sizeInBytes();
        if (!pictures.insert(key, made, cost)) { // larger than the whole cache (and deleted)
            fillPlaceholder(p, rect, initial, gradient, radius);
            return;
        }
        picture = pictures.object(key);
    }
    // The picture's first pixel lands on the device pixel `base`.
    p.drawImage(rect.topLeft() - (at - base) / scale, *picture);
}

void AvatarPainter::paintImage(QPainter &p, const QRectF &rect, const QImage &image, std::optional<double> radius) {
    if (image.isNull()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(shape(rect, radius));
    // Cover: the largest centred square (or the box's aspect) of the picture.
    const double boxAspect = rect.width() / std::max(1.0, rect.height());
    QRectF source(image.rect());
    if (source.width() / source.height() > boxAspect) {
        const double w = source.height() * boxAspect;
        source = QRectF(source.x() + (source.width() - w) / 2, source.y(), w, source.height());
    } else {
        const double h = source.width() / boxAspect;
        source = QRectF(source.x(), source.y() + (source.height() - h) / 2, source.width(), h);
    }
    p.drawImage(rect, image, source);
    p.restore();
}

void AvatarPainter::paint(QPainter &p, const QRectF &rect, const AvatarSpec &spec, const QImage &picture) {
    if (!spec.imageUrl.isEmpty() && !picture.isNull()) {
        paintImage(p, rect, picture, spec.borderRadius);
        return;
    }
    paintPlaceholder(p, rect, initialOf(spec.name), gradientFor(spec), spec.borderRadius);
}

} // namespace lirune
