#include "shared/widgets/list_avatar_pictures.h"

#include "shared/widgets/avatar_images.h"
#include "shared/widgets/avatar_painter.h"

namespace lirune {

QImage ListAvatarPictures::picture(const AvatarSpec &spec) {
    if (spec.imageUrl.isEmpty()) return {};
    const int px = AvatarPainter::decodeSize(spec.size);
    if (auto it = _files.constFind(spec.imageUrl); it != _files.constEnd()) {
        QImage cached = AvatarImages::cached(*it, px);
        if (!cached.isNull()) return cached;
    }
    const QString key = spec.imageUrl + QLatin1Char('|') + QString::number(px);
    if (!_started.contains(key)) {
        _started.insert(key);
        load(spec.imageUrl, px);
    }
    return {};
}

QCoro::Task<void> ListAvatarPictures::load(QString url, int px) {
    auto alive = _lifetime.guard();
    std::optional<QString> file = AvatarFileMemo::instance().existingFile(url);
    if (!file) {
        auto resolving = AvatarImages::resolveFile(url);
        file = co_await std::move(resolving);
        if (!alive || !file) co_return;
    }
    _files.insert(url, *file);
    auto decoding = AvatarImages::decode(*file, px);
    const QImage image = co_await std::move(decoding);
    if (!alive || image.isNull()) co_return;
    if (_onReady) _onReady(url);
}

} // namespace lirune
