#pragma once

#include <QWidget>
#include <functional>

namespace lirune {

// The title bar of the contacts page, 56 px, with "联系人" at its left. It
// lies over the list: what scrolls under it shows through, blurred and
// veiled in the page's colour. The page keeps its add button over it.
class ContactsTitleBar final : public QWidget {
public:
    static constexpr int kHeight = 56;
    static constexpr int kVeilAlpha = 204; // the page's colour over the blur, 80 %
    explicit ContactsTitleBar(QWidget *parent = nullptr);
    // Paints what lies under the bar, in the bar's coordinates.
    using Backdrop = std::function<void(QPainter &, const QRect &)>;
    void setBackdrop(Backdrop paintBehind) { _backdrop = std::move(paintBehind); }
    // The title it paints, in the current language.
    static QString title();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Backdrop _backdrop;
};

} // namespace lirune
