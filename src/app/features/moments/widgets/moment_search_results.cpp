/*
 * Feeds a virtual list with moment cards, and tells the image viewer where each picture lies. The
 * view asks for heights and painting row by row; painting takes pictures from the image cache and
 * starts a load for those missing, whose end repaints the viewport. Measuring, painting and the
 * picture lookup all share one card layout and the same gap offsets, so they must change together.
 */
#include "features/moments/widgets/moment_search_results.h"

#include "shared/widgets/network_images.h"

#include <QPainter>

namespace lirune {

MomentSearchResults::MomentSearchResults(ui::VirtualListView *view, bool dark) : _view(view), _dark(dark) {}

void MomentSearchResults::setMoments(QList<Moment> moments) {
    // The list is swapped before reset(), so that whatever the view then asks is answered from the
    // new rows.
    _moments = std::move(moments);
    if (_view) _view->reset();
}

// The shift binds before the xor, so the row goes in from bit 40 up: one id at rows 0 and 1 gives
// keys that differ in bit 40.
quint64 MomentSearchResults::rowKey(int row) const { return qHash(_moments.at(row).id) ^ quint64(row) << 40; }

MomentListCardGeometry MomentSearchResults::geometryOf(int row) const {
    const int width = _view ? _view->viewport()->width() : 400;
    return MomentListCard::layout(_moments.at(row), width - 2 * kGap);
}

int MomentSearchResults::measureRow(int row, int width) const {
    // The extra kGap is split by paintRow(): the card starts 4 px down, which leaves 4 px below
    // it.
    return MomentListCard::layout(_moments.at(row), width - 2 * kGap).height + kGap;
}

namespace {
QString searchCardHeroTag(const Moment &m, int index) {
    return QStringLiteral("media_") + m.id + QLatin1Char('_') + QString::number(index);
}
} // namespace

std::optional<HeroSpot> MomentSearchResults::heroSpot(const QString &tag) const {
    if (!_view || !_view->isVisible()) return std::nullopt;
    QWidget *viewport = _view->viewport();
    const auto [first, last] = _view->rowsAround(0);
    for (int row = std::max(0, first); row <= last && row < rowCount(); ++row) {
        const Moment &m = _moments.at(row);
        const MomentListCardGeometry g = geometryOf(row);
        const QStringList urls = MomentListCard::cellUrls(m);
        for (int i = 0; i < g.cells.size(); ++i) {
            if (searchCardHeroTag(m, i) != tag) continue;
            // Cell rectangles are relative to the card, so this adds the same offset paintRow()
            // gives the card.
            const QRect cell = g.cells.at(i).translated(_view->rowRect(row).topLeft() + QPoint(kGap, kGap / 2));
            if (!cell.intersects(viewport->rect())) return std::nullopt;
            HeroSpot spot;
            spot.rect = QRectF(QRect(viewport->mapTo(viewport->window(), cell.topLeft()), cell.size()));
            // The decode size must match the one used in painting, or the cached picture would not
            // be found.
            spot.image = NetworkImages::cached(urls.value(i), MomentListCard::decodeSize(g));
            spot.radius = 8;
            return spot;
        }
    }
    return std::nullopt;
}

void MomentSearchResults::hidePicture(const QString &tag) {
    if (tag == _hidden) return;
    _hidden = tag;
    if (_view) _view->viewport()->update();
}

void MomentSearchResults::_load(const QString &url, QSize px) const {
    // Each address and size is asked for once in this object's life, so repaints during a load do
    // not start it again.
    const QString key = NetworkImages::keyOf(url, px);
    if (_asked.contains(key)) return;
    _asked.insert(key);
    // The coroutine outlives this call, so it takes copies and a QPointer, and captures nothing.
    [](QString u, QSize size, QPointer<ui::VirtualListView> view) -> QCoro::Task<void> {
        auto loading = NetworkImages::load(u, size);
        (void)co_await loading;
        if (view) view->viewport()->update();
    }(url, px, _view);
}

void MomentSearchResults::paintRow(QPainter &p, int row, const QRect &rect, const ui::RowPaintState &) const {
    const Moment &m = _moments.at(row);
    const MomentListCardGeometry g = MomentListCard::layout(m, rect.width() - 2 * kGap);
    MomentListCardVisuals v;
    v.dark = _dark;
    if (!_hidden.isEmpty())
        for (int i = 0; i < g.cells.size(); ++i)
            if (searchCardHeroTag(m, i) == _hidden) v.hiddenCell = i;
    const QSize px = MomentListCard::decodeSize(g);
    for (const QString &url : MomentListCard::cellUrls(m).mid(0, g.cells.size())) {
        QImage img = NetworkImages::cached(url, px);
        if (img.isNull() && !NetworkImages::failed(url, px)) _load(url, px);
        // A null image is added too, which keeps pictures and failed in step with the cell
        // indexes.
        v.pictures << img;
        v.failed << NetworkImages::failed(url, px);
    }
    const QString avatar = m.userAvatar.value_or(QString());
    if (!avatar.isEmpty()) {
        const QSize apx(MomentListCard::kAvatarSize * 2, MomentListCard::kAvatarSize * 2);
        v.avatar = NetworkImages::cached(avatar, apx);
        if (v.avatar.isNull() && !NetworkImages::failed(avatar, apx)) _load(avatar, apx);
    }
    MomentListCard::paint(p, rect.topLeft() + QPoint(kGap, kGap / 2), m, g, v);
}

} // namespace lirune
