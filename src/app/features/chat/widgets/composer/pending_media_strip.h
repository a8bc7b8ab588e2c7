#pragma once

#include "features/chat/providers/album_media_record.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>
#include <functional>

namespace lirune {

// The media waiting in the composer: 72 × 72 tiles (10 px corners, 8 px
// apart) in an 84 px row, each with a close mark at its top right. Pictures
// show the file cropped to fill, videos a camera on a grey field. The wheel
// scrolls a row wider than the composer.
class PendingMediaStrip final : public QWidget {
public:
    static constexpr int kHeight = 84;
    static constexpr int kTile = 72;
    static constexpr int kGap = 8;
    static constexpr int kBottom = 6;

    explicit PendingMediaStrip(QWidget *parent = nullptr);

    void setMedia(QList<AlbumMediaRecord> media);
    const QList<AlbumMediaRecord> &media() const { return _media; }
    // Called with the index of the tile whose close mark was clicked.
    std::function<void(int index)> onRemove;

    // Geometry in the strip (tests click them).
    QRect tileRect(int index) const;
    QRect closeRect(int index) const;

    QSize sizeHint() const override { return {kTile, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void _load(const QString &path);
    int _contentWidth() const;

    QList<AlbumMediaRecord> _media;
    QHash<QString, QImage> _thumbs; // path → decoded tile picture (null: failed)
    int _scroll = 0;
};

} // namespace lirune
