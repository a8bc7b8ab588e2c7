#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lirune::ui {

class PullToRefresh;

// The round pull indicator of a scroll view, laid over its top: it lets the
// mouse through and paints the pull's arc, lower the further the pull goes
// (at most `maxDrop` pixels).
class PullIndicator final : public QWidget {
public:
    // `arc` and `disc` answer the colours each time it paints.
    PullIndicator(const std::unique_ptr<PullToRefresh> &pull, QSize size, double maxDrop, std::function<QColor()> arc,
                  std::function<QColor()> disc, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const std::unique_ptr<PullToRefresh> &_pull;
    double _maxDrop;
    std::function<QColor()> _arc;
    std::function<QColor()> _disc;
};

// Feeds a pull-to-refresh from the viewports it watches while their view is
// at the top: a wheel turned up pulls (and is taken), a mouse press starts a
// drag whose moves pull and whose release ends it.
class PullGestureFilter final : public QObject {
public:
    explicit PullGestureFilter(PullToRefresh &pull);
    ~PullGestureFilter() override;

    // `atTop` tells whether the view of `viewport` is scrolled to its top.
    void watch(QWidget *viewport, std::function<bool()> atTop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PullToRefresh &_pull;
    std::vector<std::pair<QObject *, std::function<bool()>>> _watched;
    std::optional<double> _pressY;
};

} // namespace lirune::ui
