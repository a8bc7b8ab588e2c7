#pragma once

#include "core/async/listeners.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;

namespace lirune {

class IconButton;
class ProgressRing;
class TransactionRows;
class WalletNotifier;
namespace ui {
class PullGestureFilter;
class PullToRefresh;
class VirtualListView;
} // namespace ui

// The wallet's bill, page by page: the rows of the wallet state's bill, the
// next page asked for when the list nears its end, pull down to load the
// first page again. A spinner while the first page loads into an empty
// list, and "暂无交易记录" when there is nothing to show.
class TransactionListPage final : public QWidget {
public:
    static constexpr int kBarHeight = 56;
    // The next page is asked for this close to the end of the list.
    static constexpr int kLoadMoreDistance = 200;

    explicit TransactionListPage(std::shared_ptr<WalletNotifier> wallet, QWidget *parent = nullptr);
    ~TransactionListPage() override;

    // With the container's wallet state.
    static TransactionListPage *create();

    ui::VirtualListView *list() const { return _view; }
    TransactionRows *rows() const { return _rows.get(); }
    bool showsEmpty() const;
    bool showsSpinner() const;
    ui::PullToRefresh *pull() const { return _pull.get(); }
    IconButton *backButton() const { return _back; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _onScroll();
    void onState();
    void place();

    std::shared_ptr<WalletNotifier> _wallet;
    bool _started = false;
    IconButton *_back = nullptr;
    ui::VirtualListView *_view = nullptr;
    std::unique_ptr<TransactionRows> _rows;
    ProgressRing *_centreSpinner = nullptr;
    ProgressRing *_footSpinner = nullptr;
    QWidget *_empty = nullptr;
    QWidget *_pullIndicator = nullptr;
    std::unique_ptr<ui::PullToRefresh> _pull;
    std::unique_ptr<ui::PullGestureFilter> _pullGestures;
    Listeners<>::Subscription _scrolled;
    Listeners<>::Subscription _laidOut;
};

} // namespace lirune
