#pragma once

#include "core/services/api/models/chat_type.h"
#include "core/ui/frame_ticker.h"

#include <QWidget>

class QLabel;
class QMovie;

namespace lirune {

// While the list is empty and its first load runs: eight pill-shaped bars
// (36 px high) under a shimmer that sweeps once every 1400 ms; from the
// bottom up 180, 110, 230, 150, 90, 200, 130 and 170 px wide, the second,
// fifth and seventh at the right edge. It shimmers only while shown.
class MessageListSkeleton final : public QWidget {
public:
    static constexpr int kBarHeight = 36;
    static constexpr qint64 kSweepMs = 1400;
    explicit MessageListSkeleton(QWidget *parent = nullptr);
    void setDark(bool dark);
    void setBottomPadding(int px);
    // The bars' rectangles, bottom first (tests).
    QList<QRect> bars() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool _dark = false;
    int _bottomPadding = 0;
    ui::FrameTicker::Subscription _ticker;
};

// Once the first load finished with nothing: the winking picture, "暂无消息"
// and a line for the kind of chat.
class EmptyChatView final : public QWidget {
public:
    explicit EmptyChatView(ChatType type, QWidget *parent = nullptr);
    void setDark(bool dark);
    static QString hintFor(ChatType type);
    QString hint() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *_picture = nullptr;
    QLabel *_title = nullptr;
    QLabel *_hint = nullptr;
    QMovie *_movie = nullptr;
};

} // namespace lirune
