#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

namespace lirune {

// The frosted tab bar of the moment notifications page: equal tabs, the
// current one in the accent colour over a short accent underline, the
// others in the secondary text colour. A click selects a tab.
class NotificationTabBar final : public QWidget {
public:
    static constexpr int kHeight = 46;

    NotificationTabBar(QStringList labels, bool dark, QWidget *parent = nullptr);

    int currentIndex() const { return _current; }
    void setCurrentIndex(int index);
    QRect tabRect(int index) const;
    const QStringList &labels() const { return _labels; }

    std::function<void(int)> onCurrentChanged;

    QSize sizeHint() const override { return {360, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList _labels;
    bool _dark;
    int _current = 0;
};

} // namespace lirune
