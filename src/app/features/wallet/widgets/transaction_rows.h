#pragma once

#include "core/json/timestamp.h"
#include "core/ui/virtual_list.h"
#include "features/wallet/models/transaction.h"

#include <QColor>
#include <QList>
#include <functional>

namespace lirune {

// The bill in a virtual list: one painted row per entry, in the state's
// order, and while a page loads one more row at the end for its spinner
// (the page lays a spinner over it).
class TransactionRows final : public ui::VirtualListAdapter {
public:
    static constexpr int kRowHeight = 72;
    static constexpr int kSpinnerRowHeight = 56;

    explicit TransactionRows(ui::VirtualListView *view);

    void setEntries(QList<Transaction> entries, bool loadingMore);
    const QList<Transaction> &entries() const { return _entries; }
    bool hasSpinnerRow() const { return _spinnerRow; }
    void setNow(std::function<Timestamp()> now) { _now = std::move(now); }

    // How an entry reads: the type's label, the amount as shown ("+5.00" for
    // income), and the time as shown against `now`.
    static QString label(TransactionType type);
    static QColor color(TransactionType type);
    static QString amountText(const Transaction &t);
    static QString timeText(const WalletTime &time, Timestamp now);

    int rowCount() const override { return int(_entries.size()) + (_spinnerRow ? 1 : 0); }
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    int estimatedRowHeight() const override { return kRowHeight; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    ui::VirtualListView *_view;
    QList<Transaction> _entries;
    bool _spinnerRow = false;
    std::function<Timestamp()> _now;
};

} // namespace lirune
