#pragma once

#include <QWidget>
#include <memory>

namespace lirune {

class AppContainer;
class BubbleColorNotifier;
class ChatBackgroundWidget;
namespace theme {
class ChatBackgroundNotifier;
}

// The chat background sheet: a live preview (the background with three
// sample bubbles in the bubble colours), a grid of ten solid colours and six
// gradients, four to a row, and the buttons "从相册选择" (no action) and
// "纯色背景" (the solid-colour dialog). "完成" closes the sheet.
class BackgroundPickerSheet final : public QWidget {
public:
    static constexpr int kCells = 16;
    BackgroundPickerSheet(AppContainer &container, bool isDark, int height, QWidget *parent = nullptr);

    // The solid colours of cells 0-9 and the colours of the solid-colour dialog.
    static const QList<QRgb> &solidColors();
    static const QList<QRgb> &dialogColors();
    // The cell the current background selects, or -1.
    int selectedCell() const;
    QRect cellRect(int index) const;
    QRect doneRect() const;
    QRect solidButtonRect() const;
    // Taps cell `index` as the user does.
    void choose(int index);
    void _showSolidColorPicker();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    std::shared_ptr<theme::ChatBackgroundNotifier> _background;
    std::shared_ptr<BubbleColorNotifier> _colors;
    ChatBackgroundWidget *_preview;
    bool _dark;
    int _height;
};

} // namespace lirune
