#pragma once

#include "core/async/listeners.h"
#include "core/async/scheduler.h"
#include "features/contacts/models/search_result.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace lirune {

class AppContainer;
class IconButton;
class ProgressRing;
class SearchInput;
class SearchResultRows;
namespace ui {
class VirtualListView;
}

// The server search for users, public groups and channels by a keyword.
// Each change of the text searches 500 ms later when the text is still the
// same; Enter searches at once. A user hit opens the user's profile, a group
// or channel hit its chat. On the desktop (`isDesktop`) the page sits in the
// side panel and its back arrow closes the panel.
class NewContactPage : public QWidget {
public:
    static constexpr qint64 kDebounceMs = 500;

    // What the body shows, tested in this order; several may show at once.
    struct Body {
        bool intro = false;
        bool spinner = false;
        bool error = false;
        bool results = false; // the hits, or the empty answer when there are none
    };
    static Body bodyFor(bool fieldEmpty, bool resultsEmpty, bool searching, bool hasError);

    NewContactPage(AppContainer &container, bool isDesktop, QWidget *parent = nullptr);
    ~NewContactPage() override;

    bool isDesktop() const { return _isDesktop; }
    SearchInput *searchField() const { return _field; }
    ui::VirtualListView *list() const { return _view; }
    bool isSearching() const { return _isSearching; }
    const std::optional<QString> &error() const { return _error; }
    const QList<SearchResult> &results() const;
    Body body() const;
    // The texts the body shows now, top to bottom (intro lines, error, empty answer).
    QStringList bodyTexts() const;

    // Runs the search for a text at once (Enter does this with the field's text).
    void search(const QString &text);
    void openResult(const SearchResult &result);
    void close();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onTextChanged(const QString &text);
    void refresh();
    void place();

    AppContainer &_container;
    const bool _isDesktop;
    IconButton *_back = nullptr;
    SearchInput *_field = nullptr;
    ProgressRing *_ring = nullptr;
    ui::VirtualListView *_view = nullptr;
    std::unique_ptr<SearchResultRows> _rows;
    bool _isSearching = false;
    std::optional<QString> _error;
    std::vector<TimerHandle> _waits;
    TimerHandle _focus;
    bool _focused = false;
    Listeners<int, QPoint>::Subscription _clicks;
};

} // namespace lirune
