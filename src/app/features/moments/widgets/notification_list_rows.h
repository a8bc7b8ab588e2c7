#pragma once

#include "core/json/json_fwd.h"
#include "core/ui/virtual_list.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

namespace lirune {

struct AvatarSpec;

// Where the parts of one notification tile lie, relative to the tile's top
// left (the tile is the row less the list's side margins).
struct NotificationTileGeometry {
    enum class Kind { moment, like, comment };
    Kind kind = Kind::moment;
    int width = 0;
    int height = 0;
    QRect avatar;
    QRect name;
    QString nameText;        // elided
    QRect suffix;            // like tiles: " 赞了你的动态" after the name
    QRect chip;              // comment tiles: the type chip
    QRect time;
    QRect privateBadge;      // moment tiles of a private moment
    QRect more;              // moment tiles of the user's own moments
    QRect text;
    QStringList textLines;
    QRect video;             // 120 × 80
    QList<QRect> pictures;   // 60 × 60, at most 3
    QRect likes, comments;   // counters
    QRect quote;             // moment_brief of comment tiles (≤ 2 lines) or like tiles (1 line)
    QStringList quoteLines;
};

// One tab of the moment notifications page, painted in a virtual list: the
// moment tiles of "我的动态" or "我的点赞", or the like and comment tiles of
// "收到的". The items are the server's JSON objects; pictures and avatars
// load as rows come into view (covers at 240 × 160, thumbnails at 120 × 120),
// and a cover or thumbnail that arrives while its row shows fades in.
class NotificationListRows final : public ui::VirtualListAdapter {
public:
    enum class Mode { moments, received };
    static constexpr int kSide = 12;   // list margin left and right
    static constexpr int kGap = 10;    // between tiles
    static constexpr int kPadding = 14;
    static constexpr int kAvatar = 40;
    static constexpr QSize kVideoBox{120, 80};
    static constexpr int kThumb = 60;
    static constexpr int kMaxThumbs = 3;
    static constexpr qint64 kPictureFadeMs = 150;

    NotificationListRows(ui::VirtualListView *view, Mode mode, bool isMyMoments, bool dark);
    ~NotificationListRows() override;

    void setItems(QList<Json> items);
    const QList<Json> &items() const { return _items; }
    Mode mode() const { return _mode; }

    static NotificationTileGeometry::Kind kindOf(const Json &item, Mode mode);
    NotificationTileGeometry geometryOf(int row, int width) const;
    // The tile of a row at the view's current width, and whether a point of
    // the row (row coordinates) lies on its "more" button.
    NotificationTileGeometry geometryOf(int row) const;
    bool hitsMore(int row, QPoint local) const;

    int rowCount() const override { return int(_items.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    int estimatedRowHeight() const override { return 160; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    QImage _picture(const QString &url, QSize px, bool *failed) const;
    // 0 … 1 while a picture that just arrived fades in, else 1.
    double _pictureOpacity(const QString &url, QSize px) const;
    void _paintFadingCover(QPainter &p, const QRectF &box, const QString &url, const QImage &image, QSize px) const;
    void _paintMoment(QPainter &p, const Json &item, const NotificationTileGeometry &g) const;
    void _paintLike(QPainter &p, const Json &item, const NotificationTileGeometry &g) const;
    void _paintComment(QPainter &p, const Json &item, const NotificationTileGeometry &g) const;
    AvatarSpec _avatarOf(const Json &item, const QRect &box) const;
    QImage _avatarImage(const AvatarSpec &avatar, const QRect &box) const;
    void _paintHeader(QPainter &p, const Json &item, const NotificationTileGeometry &g) const;

    QPointer<ui::VirtualListView> _view;
    Mode _mode;
    bool _isMyMoments;
    bool _dark;
    QList<Json> _items;
    quint64 _generation = 0;
    mutable QSet<QString> _asked;
    struct PictureFades;
    std::shared_ptr<PictureFades> _fades;
};

} // namespace lirune
