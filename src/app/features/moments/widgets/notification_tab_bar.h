#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QPainter;

namespace lirune {

// The frosted tab bar of the moment notifications page: equal tabs, the
// current one in the accent colour over a short accent underline, the
// others in the secondary text colour. A click selects a tab. It lies over
// the top of the tab views, whose rows scroll on under it: what is under the
// bar shows through, blurred as the glass pieces blur and veiled in the
// card colour.
class NotificationTabBar final : public QWidget {
public:
    static constexpr int kHeight = 46;

    NotificationTabBar(QStringList labels, bool dark, QWidget *parent = nullptr);

    int currentIndex() const { return _current; }
    void setCurrentIndex(int index);
    QRect tabRect(int index) const;
    const QStringList &labels() const { return _labels; }
    void setLabels(QStringList labels);

    std::function<void(int)> onCurrentChanged;

    // Paints what lies under the bar, in the bar's coordinates.
    using Backdrop = std::function<void(QPainter &, const QRect &)>;
    void setBackdrop(Backdrop paintBehind) { _backdrop = std::move(paintBehind); }

    QSize sizeHint() const override { return {360, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList _labels;
    bool _dark;
    int _current = 0;
    Backdrop _backdrop;
};

} // namespace lirune
