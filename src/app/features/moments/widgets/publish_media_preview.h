#pragma once

#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace lirune {

// The chosen media of the publish page, painted: image tiles (sized from the
// width as the page lays them out, each with a close control and, from two
// images on, its position) or the video box 200 high (still picture or a
// spinner, a play glyph, the "视频" badge and a close control).
class PublishMediaPreview final : public QWidget {
public:
    explicit PublishMediaPreview(QWidget *parent = nullptr);

    void setImages(const QStringList &paths);
    void setVideo(bool hasVideo, const std::optional<QByteArray> &thumbnail);
    // The width the tile sizes come from.
    void setLayoutWidth(int width);

    // Tile side (or the single tile's size) for n images at window width w.
    static QSize tileSize(int count, int windowWidth);
    QRect tileRect(int index) const;
    QRect closeRect(int index) const; // index -1: the video's

    std::function<void(int index)> onRemoveImage;
    std::function<void()> onRemoveVideo;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList _images;
    QHash<QString, QImage> _decoded;
    bool _hasVideo = false;
    QImage _still;
    int _layoutWidth = 400;
};

} // namespace lirune
