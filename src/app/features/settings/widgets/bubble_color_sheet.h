#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

namespace lirune {

class AppContainer;
class BubbleColorNotifier;

// The bubble colour sheet: a preview over the chat background's gradient
// (or the default one) with an incoming and an own sample bubble, and the
// grid of the twenty presets, five to a row. A tap applies a preset at once;
// "完成" closes the sheet.
class BubbleColorSheet final : public QWidget {
public:
    BubbleColorSheet(AppContainer &container, bool isDark, int height, QWidget *parent = nullptr);

    int selectedIndex() const { return _selectedIndex; }
    QRect cellRect(int index) const;
    QRect doneRect() const;
    // Taps preset `index` as the user does.
    void choose(int index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AppContainer &_container;
    std::shared_ptr<BubbleColorNotifier> _colors;
    bool _dark;
    int _height;
    int _selectedIndex = 0;
    QImage _pattern; // at the preview's size
};

} // namespace lirune
