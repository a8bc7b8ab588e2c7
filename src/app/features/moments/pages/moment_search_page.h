#pragma once

#include "core/async/listeners.h"
#include "features/moments/providers/moment.h"
#include "features/moments/widgets/moment_hero.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace lirune {

class IconButton;
class MomentSearchResults;
class ProgressRing;
namespace ui {
class VirtualListView;
}

// Searching moments by keyword: hot keywords before the first search, then
// the answer's moments as list cards. Only a submit (Enter) or a hot
// keyword sends a search; the answer of the latest search replaces the
// results while the field still holds its text.
class MomentSearchPage final : public QWidget {
public:
    static const QStringList kHotSearches;

    explicit MomentSearchPage(bool isDesktop, QWidget *parent = nullptr);
    ~MomentSearchPage() override;

    // Puts the text in the field and searches for it.
    void search(const QString &text);
    // The clear button: empty field, no results, hot keywords again.
    void clear();

    const QList<Moment> &results() const { return _results; }
    bool isLoading() const { return _isLoading; }
    bool hasSearched() const { return _hasSearched; }
    QLineEdit *field() const { return _field; }
    ui::VirtualListView *resultList() const { return _list; }
    MomentSearchResults *resultRows() const { return _rows.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> _search(QString text);
    void _render();
    void _onCardClicked(int row, QPoint local);
    // The result cards' pictures, for the image viewer's flights.
    HeroSource _heroSource();
    QWidget *_buildHotKeywords();
    QWidget *_buildEmptyResult();

    bool _isDesktop;
    QList<Moment> _results;
    bool _isLoading = false;
    bool _hasSearched = false;
    quint64 _generation = 0; // of the latest search; older answers are dropped
    bool _focusedOnce = false;
    IconButton *_back = nullptr;
    QLineEdit *_field = nullptr;
    IconButton *_clear = nullptr;
    QStackedLayout *_body = nullptr;
    QWidget *_loading = nullptr;
    QWidget *_hot = nullptr;
    QWidget *_empty = nullptr;
    ui::VirtualListView *_list = nullptr;
    std::unique_ptr<MomentSearchResults> _rows;
    Listeners<int, QPoint>::Subscription _clickSub;
};

} // namespace lirune
