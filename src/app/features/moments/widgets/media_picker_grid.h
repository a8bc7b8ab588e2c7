#pragma once

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QSet>
#include <functional>
#include <memory>

namespace lirune {

class MediaPickerModel;
namespace ui {
class Animator;
}

// The picker's four-column grid of square tiles, painted: thumbnail (or a
// grey square, with a broken-image glyph once its request answered
// nothing), a video's duration badge, the selection circle with its number
// and the veil of a selected tile, both changing over 150 ms when the tile
// is picked or let go. Thumbnails are asked for the tiles in view and 500
// pixels ahead, once per asset.
class MediaPickerGrid final : public QAbstractScrollArea {
public:
    static constexpr int kColumns = 4;
    static constexpr int kSpacing = 2;
    static constexpr int kLookAhead = 500;
    static constexpr qint64 kSelectionMs = 150;

    MediaPickerGrid(MediaPickerModel *model, bool isDark, QWidget *parent = nullptr);
    ~MediaPickerGrid() override;
    // The asset index at a viewport point, or -1.
    int indexAt(const QPoint &viewportPos) const;
    QRect tileRect(int index) const; // in content coordinates
    void relayout();
    // A tap on a tile while the selection is full.
    std::function<void()> onLimit;
    // Whether the tile's thumbnail answered (bytes or nothing).
    bool hasThumbnailAnswer(const QString &assetId) const {
        return _images.contains(assetId) || _failed.contains(assetId);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int tileSide() const;
    void requestVisible();
    QCoro::Task<void> load(QString assetId);
    // How far a tile shows as selected now: 0 … 1, moving while it changes.
    double selectionLevel(const QString &assetId) const;
    void followSelection();

    MediaPickerModel *_model;
    bool _isDark;
    QHash<QString, QImage> _images;
    QSet<QString> _asked;
    QSet<QString> _failed;
    struct SelectionChange {
        double from = 0;
        double to = 0;
        qint64 startMs = 0;
    };
    QHash<QString, SelectionChange> _selection;
    std::unique_ptr<ui::Animator> _selectionTicker; // repaints while tiles change
};

} // namespace lirune
