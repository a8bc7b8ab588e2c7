#pragma once

#include "shared/widgets/line_icons.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QWidget>
#include <functional>

namespace lirune {

// The moment menu: a 180 px wide frosted panel over what lies behind it.
// The user's own moment offers "设为私密" and "删除"; any other "屏蔽此动态",
// "屏蔽此人动态" and "举报". A chosen row reports its action ("private",
// "delete", "hide", "block", "report").
class GlassPopupMenu final : public QWidget {
public:
    static constexpr int kWidth = 180;
    static constexpr int kRowHeight = 44;
    static constexpr int kPadding = 6;

    struct Row {
        QString text;
        LineIcon icon;
        QString action;
        bool destructive = false;
    };
    static QList<Row> rowsFor(bool ownMoment);

    GlassPopupMenu(bool dark, bool ownMoment, QWidget *parent = nullptr);

    // The blurred picture of what lies behind the panel (the panel's size).
    void setBackdrop(const QImage &blurred) { _backdrop = blurred; }
    std::function<void(const QString &action)> onSelected;

    const QList<Row> &rows() const { return _rows; }
    QRect rowRect(int index) const;

    QSize sizeHint() const override;

    // Where the menu opens for a press at `press` in a window of `window`
    // size: 80 px left of the press but at least 16 px from the left edge
    // and 16 px from the right one; at the press, or 160 px above it when
    // the press is within 300 px of the bottom.
    static QPoint position(QPointF press, QSize window);
    // A box blur of an image (three passes), for the frosted face.
    static QImage blurred(const QImage &image, int radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int rowAt(QPoint pos) const;

    bool _dark;
    QList<Row> _rows;
    QImage _backdrop;
    int _hover = -1;
};

} // namespace lirune
