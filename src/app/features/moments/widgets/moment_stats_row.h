#pragma once

#include <QWidget>
#include <functional>

namespace lirune {

// The detail page's counts: like (a filled heart when liked, red), comments
// and shares; each shows its count when above 0, else its label ("赞",
// "评论", "分享"). Only the like item takes a tap, and only while enabled.
class MomentStatsRow final : public QWidget {
public:
    struct Values {
        bool liked = false;
        qint64 likes = 0;
        qint64 comments = 0;
        qint64 shares = 0;
        bool operator==(const Values &) const = default;
    };
    enum Item { like, comment, share };

    explicit MomentStatsRow(QWidget *parent = nullptr);
    void setValues(const Values &values);
    const Values &values() const { return _values; }
    void setLikeEnabled(bool enabled) { _likeEnabled = enabled; }
    bool isLikeEnabled() const { return _likeEnabled; }
    // What an item shows: its count above 0, else its label.
    QString itemText(Item item) const;
    QRect itemRect(Item item) const;

    std::function<void()> onLike;
    QSize sizeHint() const override { return QSize(360, 44); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Values _values;
    bool _likeEnabled = true;
};

} // namespace lirune
