#pragma once

#include "core/async/scheduler.h"
#include "core/ui/virtual_list.h"
#include "features/chat/providers/message_item.h"

#include <QHash>
#include <functional>
#include <optional>

namespace lirune {

// The feed of the official announcement page in a virtual list: the header,
// then the cards oldest first with a day divider above the first card of
// each day, then free space; or the header and "暂无公告".
class AnnouncementFeedRows final : public ui::VirtualListAdapter {
public:
    static constexpr int kHeaderHeight = 250;
    static constexpr int kDividerHeight = 40;
    static constexpr int kBottomSpace = 100;
    static constexpr int kImageBox = 160;
    static constexpr int kImageDecodeWidth = 800;
    static constexpr int kSide = 16;
    // Each card fades in and slides up from 5 % of its height below its
    // place, over 300 ms, once it first comes into view, after 30 ms times
    // its position in the feed (0 at the top; no cap).
    static constexpr qint64 kEntranceMs = 300;
    static constexpr qint64 kEntranceStepMs = 30;
    static constexpr double kEntranceRise = 0.05;

    enum class Kind { header, divider, card, empty, space };
    struct Row {
        Kind kind = Kind::header;
        int message = -1; // index into the list (newest first) for dividers and cards
    };

    AnnouncementFeedRows(ui::VirtualListView *view, QString title);
    ~AnnouncementFeedRows() override;

    // The channel's messages, newest first (as the message list holds them).
    void setMessages(QList<MessageItem> newestFirst);
    const QList<MessageItem> &messages() const { return _messages; }
    const Row &row(int index) const { return _rows[size_t(index)]; }
    void setNow(std::function<Timestamp()> now) { _now = std::move(now); }
    // The divider labels and card times in display order ("今天", "刚刚", ...).
    QStringList displayTexts() const;
    // How far the entrance of a message's card has run, 0 to 1 (linear in
    // time); none before the card has come into view.
    std::optional<double> entranceProgress(const QString &messageId) const;

    int rowCount() const override { return int(_rows.size()); }
    quint64 rowKey(int row) const override;
    int measureRow(int row, int width) const override;
    int estimatedRowHeight() const override { return 120; }
    void paintRow(QPainter &painter, int row, const QRect &rect, const ui::RowPaintState &state) const override;

private:
    void paintHeader(QPainter &p, const QRect &rect) const;
    void paintCard(QPainter &p, const QRect &rect, const MessageItem &m) const;
    bool hasPicture(const MessageItem &m) const;
    QImage picture(const MessageItem &m, int width) const;
    // The entrance of the card at `row` (starting it on its first paint).
    double entranceAt(int row) const;

    ui::VirtualListView *_view;
    QString _title;
    QList<MessageItem> _messages;
    std::vector<Row> _rows;
    std::function<Timestamp()> _now;
    mutable QHash<QString, bool> _loading;
    // When each card's entrance starts (ms on the scheduler's clock), by message id.
    mutable QHash<QString, qint64> _entranceStart;
    mutable qint64 _entranceEnd = 0;
    // Repaints the feed while an entrance runs.
    mutable TimerHandle _entranceTicker;
};

} // namespace lirune
