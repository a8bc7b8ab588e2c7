#pragma once

#include "core/i18n/app_localizations.h"
#include "core/ui/virtual_list.h"
#include "features/contacts/models/search_result.h"
#include "shared/widgets/list_avatar_pictures.h"

namespace lirune {

// The hits of the user search, painted in a virtual list.
class SearchResultRows final : public ui::VirtualListAdapter {
public:
    static constexpr int kAvatar = 52;

    explicit SearchResultRows(ui::VirtualListView *view);
    ~SearchResultRows() override;

    void setResults(QList<SearchResult> results);
    const QList<SearchResult> &results() const { return _results; }

    // The lines under a hit's name: "@user", the member line, the bio.
    static QString memberLine(const SearchResult &r,
                              const i18n::AppLocalizations &texts = i18n::AppLocalizations(i18n::AppLanguage::zhCN));

    int rowCount() const override { return int(_results.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    int estimatedRowHeight() const override { return 76; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    ui::VirtualListView *_view;
    QList<SearchResult> _results;
    mutable ListAvatarPictures _pictures;
};

} // namespace lirune
