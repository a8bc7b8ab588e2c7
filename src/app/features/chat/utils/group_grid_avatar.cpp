/*
 * Composes one square group picture from the first members' avatars and writes it as a PNG to a
 * temporary file. The pictures are loaded at tile size, then painted into the rectangles that
 * tileRects() lays out. A member whose picture fails gets a placeholder, so one failed load does
 * not spoil the whole; the caller gets no path only when there are no members or when encoding or
 * writing fails.
 */
#include "features/chat/utils/group_grid_avatar.h"

#include "core/services/api/api_config.h"
#include "core/utils/app_temp_dir.h"
#include "shared/widgets/avatar_images.h"
#include "shared/widgets/avatar_painter.h"

#include <QBuffer>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <vector>

namespace lirune {

namespace {

// One member's picture at `px`, or a null image on any failure.
QCoro::Task<QImage> loadGroupGridPicture(std::optional<QString> avatar, int px) {
    if (!avatar || avatar->isEmpty()) co_return QImage();
    const QString url = avatar->startsWith(QLatin1String("http")) ? *avatar : ApiConfig::getMediaUrl(*avatar);
    if (url.isEmpty()) co_return QImage();
    const std::optional<QString> file = co_await AvatarImages::resolveFile(url);
    if (!file) co_return QImage();
    co_return co_await AvatarImages::decode(*file, px);
}

} // namespace

QList<QRectF> GroupGridAvatar::tileRects(int n) {
    n = std::min(n, kMaxMembers);
    if (n <= 0) return {};
    const int columns = n == 1 ? 1 : n <= 4 ? 2 : 3;
    // Division rounded up: 5 members in 3 columns give (5 + 2) / 3 = 2 rows.
    const int rows = (n + columns - 1) / columns;
    // One gap is set aside at each edge and between neighbouring columns.
    const double side = double(kCanvas - (columns + 1) * kGap) / columns;
    const double top = (kCanvas - (rows * side + (rows - 1) * kGap)) / 2;
    // The incomplete row comes first: 5 members make rows of 2 and 3, and 7 make rows of 1, 3 and
    // 3.
    const int firstRow = n - columns * (rows - 1);
    QList<QRectF> out;
    for (int i = 0; i < n; ++i) {
        // With 5 members, index 3 lies in row 1 + (3 − 2) / 3 = 1, at column (3 − 2) % 3 = 1.
        const int row = i < firstRow ? 0 : 1 + (i - firstRow) / columns;
        const int column = i < firstRow ? i : (i - firstRow) % columns;
        const int inRow = row == 0 ? firstRow : columns;
        // Centres each row by its own tile count, so a short first row sits in the middle.
        const double left = (kCanvas - (inRow * side + (inRow - 1) * kGap)) / 2;
        out << QRectF(left + column * (side + kGap), top + row * (side + kGap), side, side);
    }
    return out;
}

QImage GroupGridAvatar::render(const QList<GroupAvatarMember> &members, const QList<QImage> &pictures) {
    QImage canvas(kCanvas, kCanvas, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(QColor::fromRgba(kBackground));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<QRectF> tiles = tileRects(int(members.size()));
    // tileRects() caps the count, so there are never more tiles than members; missing pictures are
    // treated as null.
    for (int i = 0; i < tiles.size(); ++i) {
        const GroupAvatarMember &m = members[i];
        const QImage picture = i < pictures.size() ? pictures[i] : QImage();
        if (!picture.isNull()) {
            // Cuts the centred square so nothing is stretched: 300 × 200 gives side 200 starting
            // at x = 50, y = 0.
            const int side = std::min(picture.width(), picture.height());
            const QRect square((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
            p.drawImage(tiles[i], picture, square);
        } else {
            AvatarPainter::paintPlaceholder(p, tiles[i], AvatarPainter::initialOf(m.name),
                                            AvatarPalette::backgroundGradient(m.id, m.nicknameColor.value_or(QString())),
                                            0.0);
        }
    }
    p.end();
    return canvas;
}

QCoro::Task<std::optional<QString>> composeGroupGridAvatar(QList<GroupAvatarMember> members) {
    if (members.size() > GroupGridAvatar::kMaxMembers) members = members.mid(0, GroupGridAvatar::kMaxMembers);
    if (members.isEmpty()) co_return std::nullopt;
    const QList<QRectF> tiles = GroupGridAvatar::tileRects(int(members.size()));
    // All tiles share one size, so the first stands for all; rounding up avoids asking for fewer
    // pixels than the tile covers.
    const int px = int(std::ceil(tiles.first().width()));
    // Every load starts before the first is awaited.
    std::vector<QCoro::Task<QImage>> loads;
    loads.reserve(size_t(members.size()));
    for (const GroupAvatarMember &m : members) loads.push_back(loadGroupGridPicture(m.avatar, px));
    QList<QImage> pictures;
    // Awaited in member order, so pictures[i] belongs to members[i] whichever load finishes first.
    for (QCoro::Task<QImage> &load : loads) pictures << co_await std::move(load);
    const QImage canvas = GroupGridAvatar::render(members, pictures);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "PNG") || png.isEmpty()) co_return std::nullopt;
    const QString path = reserveAppTemporaryFile(QStringLiteral("group_grid_"), QStringLiteral(".png"));
    if (path.isEmpty()) co_return std::nullopt;
    QSaveFile file(path);
    // QSaveFile puts the data under the final name only at commit(), so a failed write leaves no
    // partial PNG there; the reserved file is then removed.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        removeAppTemporaryFile(path);
        co_return std::nullopt;
    }
    co_return path;
}

} // namespace lirune
