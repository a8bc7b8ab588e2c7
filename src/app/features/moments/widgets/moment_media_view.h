#pragma once

#include <QImage>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace lirune {

struct Moment;

// The media of the detail page, painted: a video's still picture with a play
// badge, one picture across the full width (decoded at most 720 px wide), or
// a three-column grid of square cells (decoded at 400 × 400). Pictures load
// when the view is made; a spinner shows while they do, a broken-image glyph
// when they fail. A tap on a picture reports its index.
class MomentMediaView final : public QWidget {
public:
    enum class Mode { none, video, single, grid };
    static constexpr int kGridGap = 4;
    static constexpr int kSingleLoadingHeight = 200;

    explicit MomentMediaView(const Moment &moment, QWidget *parent = nullptr);
    ~MomentMediaView() override;

    static Mode modeOf(const Moment &moment);
    Mode mode() const { return _mode; }
    int cellCount() const { return int(_urls.size()); }
    QRect cellRect(int index) const;
    // The URL and decode size of a cell's picture.
    QString pictureUrl(int index) const;
    QSize decodeSize(int index) const;

    std::function<void(int index)> onPictureTapped;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect cellRectAt(int index, int width) const;
    void load(int index);

    Mode _mode;
    QStringList _urls; // absolute; for a video its still picture (or nothing)
    QSet<int> _loading;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace lirune
