#pragma once

#include "core/ui/virtual_list.h"
#include "features/moments/providers/moment.h"
#include "features/moments/widgets/moment_hero.h"
#include "features/moments/widgets/moment_list_card.h"

#include <QHash>
#include <QPointer>

namespace lirune {

// The moment search results as full-width list cards in a virtual list;
// pictures and avatars load as rows come into view.
class MomentSearchResults final : public ui::VirtualListAdapter {
public:
    static constexpr int kGap = 8;

    MomentSearchResults(ui::VirtualListView *view, bool dark);
    void setMoments(QList<Moment> moments);
    const QList<Moment> &moments() const { return _moments; }
    // The card geometry of a row at the view's width.
    MomentListCardGeometry geometryOf(int row) const;

    // The cards' pictures for the image viewer, by hero tag ("media_" +
    // moment id + "_" + index): where one lies on screen (none while its
    // card is out of view), and the one that has left its cell.
    std::optional<HeroSpot> heroSpot(const QString &tag) const;
    void hidePicture(const QString &tag);
    const QString &hiddenPicture() const { return _hidden; }

    int rowCount() const override { return int(_moments.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    int estimatedRowHeight() const override { return 240; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    void _load(const QString &url, QSize px) const;

    QPointer<ui::VirtualListView> _view;
    bool _dark;
    QList<Moment> _moments;
    mutable QSet<QString> _asked;
    QString _hidden;
};

} // namespace lirune
