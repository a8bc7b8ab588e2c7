/*
 * Shows the model's photos and videos as a scrolling grid of square tiles and toggles their
 * selection on click. Tile positions are computed from the index in content coordinates; the
 * scroll bar's value turns them into viewport ones. Resizing and scrolling ask for the thumbnails
 * near the visible part, and each load ends in a repaint. The model owns the selection, while this
 * class keeps only how far each tile's fade has come. All state is read anew in paintEvent, so
 * other methods merely ask for an update.
 */
#include "features/moments/widgets/media_picker_grid.h"

#include "core/async/scheduler.h"
#include "core/ui/animation.h"
#include "features/moments/providers/media_picker_model.h"
#include "features/moments/widgets/moment_palette.h"
#include "shared/widgets/line_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

namespace lirune {

MediaPickerGrid::MediaPickerGrid(MediaPickerModel *model, bool isDark, QWidget *parent)
    : QAbstractScrollArea(parent), _model(model), _isDark(isDark), _selectionTicker(std::make_unique<ui::Animator>()) {
    setObjectName(QStringLiteral("mediaPickerGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    _selectionTicker->setDuration(kSelectionMs);
    // The ticker only causes repaints; each tile works out its own level from the clock.
    _selectionTicker->onTick([this] { viewport()->update(); });
    connect(_model, &MediaPickerModel::changed, this, &MediaPickerGrid::followSelection);
    // Takes over a selection made before the grid existed, for which no further signal need come.
    followSelection();
}

MediaPickerGrid::~MediaPickerGrid() = default;

// Runs straight from the old level to the new one: halfway through a change from 0 to 1 it is 0.5.
// Once the time is up it stays at the target, so finished entries can remain in the map; a tile
// without an entry is at 0.
double MediaPickerGrid::selectionLevel(const QString &assetId) const {
    const auto it = _selection.constFind(assetId);
    if (it == _selection.cend()) return 0;
    const double t = std::clamp(double(scheduler().nowMs() - it->startMs) / kSelectionMs, 0.0, 1.0);
    return it->from + (it->to - it->from) * t;
}

// Starts a change for every tile whose selection no longer matches where
// it is heading.
void MediaPickerGrid::followSelection() {
    const qint64 now = scheduler().nowMs();
    bool moved = false;
    for (const auto &asset : _model->assets()) {
        const double target = _model->isSelected(asset.id) ? 1 : 0;
        const auto it = _selection.constFind(asset.id);
        // A tile without an entry counts as heading for 0, so unselected tiles get no entry at
        // all.
        if (it == _selection.cend() ? target == 0 : it->to == target) continue;
        // The current level is read before the entry is replaced, so a tile deselected halfway
        // fades back from 0.5 instead of jumping to 1 first.
        _selection.insert(asset.id, SelectionChange{selectionLevel(asset.id), target, now});
        moved = true;
    }
    // One ticker serves all tiles. Restarting it cuts no fade short: the others began earlier and
    // so end within the new run.
    if (moved) _selectionTicker->forward(0);
}

int MediaPickerGrid::tileSide() const {
    const int w = viewport()->width();
    // With 4 columns and 2 px gaps, for example, 400 px give (400 - 6) / 4 = 98. The lower limit
    // keeps the side positive while the viewport has no useful width.
    return std::max(1, (w - (kColumns - 1) * kSpacing) / kColumns);
}

QRect MediaPickerGrid::tileRect(int index) const {
    const int side = tileSide();
    const int row = index / kColumns, col = index % kColumns;
    return QRect(col * (side + kSpacing), row * (side + kSpacing), side, side);
}

// Returns -1 for gaps, for the space outside the grid and for places after the last asset.
int MediaPickerGrid::indexAt(const QPoint &pos) const {
    const int side = tileSide();
    const int y = pos.y() + verticalScrollBar()->value();
    const int col = pos.x() / (side + kSpacing), row = y / (side + kSpacing);
    // Integer division rounds towards zero, so a slightly negative x would land in column 0
    // without its own test.
    if (col < 0 || col >= kColumns || pos.x() < 0) return -1;
    const int index = row * kColumns + col;
    if (index < 0 || index >= _model->assets().size() || !tileRect(index).contains(pos.x(), y)) return -1;
    return index;
}

// Brings the scroll range in line with the asset count and tile size, then requests thumbnails
// itself, because an unchanged scroll value causes no scrollContentsBy.
void MediaPickerGrid::relayout() {
    const int side = tileSide();
    // Rounds up so a part-filled last row counts: 9 assets in 4 columns make 12 / 4 = 3 rows.
    const int rows = int((_model->assets().size() + kColumns - 1) / kColumns);
    const int content = rows * side + std::max(0, rows - 1) * kSpacing;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(side / 2);
    requestVisible();
    viewport()->update();
}

void MediaPickerGrid::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void MediaPickerGrid::scrollContentsBy(int, int) {
    requestVisible();
    // The base class's pixel scrolling is replaced by a full repaint, as paintEvent applies the
    // offset itself.
    viewport()->update();
}

void MediaPickerGrid::requestVisible() {
    const int top = verticalScrollBar()->value() - kLookAhead;
    const int bottom = verticalScrollBar()->value() + viewport()->height() + kLookAhead;
    const auto &assets = _model->assets();
    for (int i = 0; i < assets.size(); ++i) {
        const QRect r = tileRect(i);
        if (r.bottom() < top) continue;
        // Tops do not decrease with the index, so nothing after this tile can be in range.
        if (r.top() > bottom) break;
        const QString id = assets.at(i).id;
        if (_asked.contains(id)) continue;
        // Marked before the load starts and not unmarked later, so scrolling back does not request
        // a thumbnail twice, even one that failed.
        _asked.insert(id);
        load(id);
    }
}

QCoro::Task<void> MediaPickerGrid::load(QString assetId) {
    // The grid can be destroyed while the coroutine waits, so self is checked after each co_await
    // before a member is touched.
    QPointer<MediaPickerGrid> self(this);
    const std::optional<QByteArray> bytes = co_await _model->cachedThumbnail(assetId);
    if (!self) co_return;
    if (!bytes) {
        _failed.insert(assetId);
        viewport()->update();
        co_return;
    }
    // Decoding runs off the event loop.
    const QByteArray data = *bytes;
    // The worker gets its own copy of the bytes and no pointer to the grid. QImage, unlike
    // QPixmap, may be used outside the GUI thread.
    auto decoded = QtConcurrent::run([data] { return QImage::fromData(data); });
    QImage image = co_await decoded;
    if (!self) co_return;
    // Bytes that are no readable image end like a missing thumbnail, with the broken picture
    // glyph.
    if (image.isNull()) _failed.insert(assetId);
    else _images.insert(assetId, image);
    viewport()->update();
}

void MediaPickerGrid::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const MomentPalette pal = MomentPalette::of(_isDark);
    p.fillRect(viewport()->rect(), pal.page);
    const int offset = verticalScrollBar()->value();
    const auto &assets = _model->assets();
    const QColor grey = _isDark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xE5, 0xE5, 0xEA);
    for (int i = 0; i < assets.size(); ++i) {
        QRect r = tileRect(i).translated(0, -offset);
        if (r.bottom() < 0) continue;
        if (r.top() > viewport()->height()) break;
        const auto &asset = assets.at(i);
        p.save();
        p.setClipRect(r);
        if (const auto it = _images.constFind(asset.id); it != _images.constEnd()) {
            // Scales the picture to cover the square and lets the clip crop the rest: 200 x 100 in
            // a 98 px tile becomes 196 x 98 and loses 49 px on each side. The + 1 makes up for
            // QRect::center(), which rounds down for even sides.
            const QSize s = it->size().scaled(r.size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(r.center().x() - s.width() / 2 + 1, r.center().y() - s.height() / 2 + 1, s.width(),
                               s.height());
            p.drawImage(target, *it);
        } else {
            // Grey stands in both while the thumbnail is loading and after a failure; only the
            // glyph tells them apart.
            p.fillRect(r, grey);
            if (_failed.contains(asset.id))
                LineIcons::paint(p, LineIcon::brokenImage, QRectF(r.center() - QPointF(14, 14), QSizeF(28, 28)),
                                 pal.faint);
        }
        const bool selected = _model->isSelected(asset.id);
        const double level = selectionLevel(asset.id);
        if (level > 0) p.fillRect(r, QColor(255, 255, 255, qRound(70 * level)));
        if (asset.type == platform::PhotoLibrary::AssetType::video) {
            QFont f = font();
            f.setPixelSize(11);
            p.setFont(f);
            const QString text = MediaPickerModel::durationText(asset.durationSeconds);
            const int tw = QFontMetrics(f).horizontalAdvance(text);
            // The 26 px beside the text hold the play glyph, up to the text's start at 20, and the
            // right margin.
            const QRectF badge(r.left() + 4, r.bottom() - 22, tw + 26, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawRoundedRect(badge, 4, 4);
            LineIcons::paint(p, LineIcon::play, QRectF(badge.left() + 3, badge.top() + 2, 14, 14), Qt::white);
            p.setPen(Qt::white);
            p.drawText(badge.adjusted(20, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        }
        const QRectF circle(r.right() - 28, r.top() + 6, 22, 22);
        // The circle turns from a faint ring into the accent disc.
        const auto mix = [level](const QColor &a, const QColor &b) {
            return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * level),
                                    float(a.greenF() + (b.greenF() - a.greenF()) * level),
                                    float(a.blueF() + (b.blueF() - a.blueF()) * level),
                                    float(a.alphaF() + (b.alphaF() - a.alphaF()) * level));
        };
        // The ring loses its opacity as the disc gains colour; at level 1 the pen is dropped
        // altogether.
        const QColor ring(255, 255, 255, qRound(255 * (1 - level)));
        p.setPen(level < 1 ? QPen(ring, 1.5) : QPen(Qt::NoPen));
        p.setBrush(mix(QColor(0, 0, 0, 50), pal.accent));
        p.drawEllipse(circle);
        // The number follows the model, not the fade, so it appears and vanishes at once while the
        // disc is still changing. selectedIndex counts from 0, the label from 1.
        if (selected) {
            QFont f = font();
            f.setPixelSize(12);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(circle, Qt::AlignCenter, QString::number(_model->selectedIndex(asset.id) + 1));
        }
        p.restore();
    }
}

void MediaPickerGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = indexAt(event->position().toPoint());
    if (index < 0) return;
    const auto asset = _model->assets().at(index);
    // A toggle the model turns down is reported through onLimit, if set; an accepted one starts
    // its fade when the model signals the change.
    if (!_model->toggleSelect(asset) && onLimit) onLimit();
    viewport()->update();
}

} // namespace lirune
