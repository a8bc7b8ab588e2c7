#pragma once

#include <QWidget>
#include <functional>

namespace lirune {

class PanelEmojiPicker;

// The open emoji panel of the composer: a transparent barrier over the whole
// window (a tap on it closes the panel; nothing else can be tapped meanwhile)
// and the 380 × 360 panel placed over the emoji button. It lives in the
// window's overlay layer.
class EmojiPanelLayer final : public QWidget {
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 360;

    // `anchor`: the emoji button's rectangle in the layer's coordinates,
    // measured once when the panel opens.
    EmojiPanelLayer(QRect anchor, QWidget *parent);

    // The panel's rectangle for a window of `window` size: its right edge
    // 20 px right of the button's, at least 10 px from either window edge
    // (the right rule wins), its bottom 10 px above the button.
    static QRect panelRect(const QRect &anchor, const QSize &window);

    std::function<void(const QString &emoji, bool isAnimated)> onSelected;
    std::function<void()> onDismiss;

    PanelEmojiPicker *picker() const { return _picker; }
    QRect panelGeometry() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect _anchor;
    QWidget *_frame = nullptr;
    PanelEmojiPicker *_picker = nullptr;
};

} // namespace lirune
