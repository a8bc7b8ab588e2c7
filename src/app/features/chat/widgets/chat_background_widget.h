#pragma once

#include "core/theme/chat_background.h"

#include <QImage>
#include <QWidget>

namespace lirune {

// The chat wallpaper behind the message list: the chosen background as a
// colour, a gradient or a picture, with a faint line pattern on top in one
// tint. It reads nothing itself: its owner hands it the background and the
// theme. The pattern is rendered off the UI thread at the size it covers and
// kept; a picture background is loaded once per path.
class ChatBackgroundWidget final : public QWidget {
public:
    static constexpr const char *kPatternAsset = ":/assets/images/backgrounds/bg5.svg";

    explicit ChatBackgroundWidget(QWidget *parent = nullptr);
    ~ChatBackgroundWidget() override;

    void setBackground(const theme::ChatBackground &background, bool isDark);
    const theme::ChatBackground &background() const { return _background; }
    bool isDark() const { return _isDark; }

    // What is drawn, from the background and the theme.
    struct Layers {
        enum class Base { color, gradient, image };
        Base base = Base::color;
        QColor color;                 // Base::color
        theme::ChatGradient gradient; // Base::gradient, and under a picture that is not loaded yet
        QString imagePath;            // Base::image
        double imageOpacity = 1;
        QColor patternTint;
        double patternOpacity = 0;
    };
    static Layers layersFor(const theme::ChatBackground &background, bool isDark);
    static theme::ChatGradient defaultGradient(bool isDark);

    // Paints what lies under `area` (widget coordinates) at `area`'s place
    // in `painter` (the top bar's frosted glass takes its backdrop here).
    void paintArea(QPainter &painter, const QRect &area);
    // Paints what lies under `target` of `over` (a widget of the same
    // window lying over this one) at `target`'s place in `painter`: the
    // message list draws its own slice and stays opaque.
    void paintUnder(QPainter &painter, const QWidget *over, const QRect &target);
    // Whether the pattern for the current size is ready (tests).
    bool patternReady() const;
    // Whether the picture of an image background is loaded, or none is needed (tests).
    bool pictureReady() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Impl;
    void paintLayers(QPainter &painter, const QRectF &target, const QRectF &source);
    const QImage &composed();
    void requestPattern();
    void requestImage();

    theme::ChatBackground _background;
    bool _isDark = false;
    Layers _layers;
    std::unique_ptr<Impl> d;
};

} // namespace lirune
