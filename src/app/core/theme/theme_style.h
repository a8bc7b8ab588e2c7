#pragma once

#include <QProxyStyle>

namespace lirune::theme {

// The application's widget style on top of the platform's: scroll bars lie
// over the content they scroll as a thin rounded handle in the theme's text
// colour (no track, no arrow buttons); text fields and push buttons smaller
// than the theme's padding allows drop that padding, so that their text is
// never cut (see PaddingFit).
class ThemeStyle final : public QProxyStyle {
public:
    static constexpr int kScrollBarExtent = 10; // the bar's hit area, over the content
    static constexpr int kHandleWidth = 6;       // the handle drawn in it
    static constexpr int kHandleHoverWidth = 8;  // while the pointer is on the bar
    static constexpr int kMinHandleLength = 32;

    ThemeStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &pos,
                                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    // Installs the style on the application once (later calls do nothing).
    static void install();
};

} // namespace lirune::theme
