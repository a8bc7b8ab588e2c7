#pragma once

#include <QColor>
#include <QMargins>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace lirune {

class IconButton;
struct MomentPalette;

// The frame of a full moments page: the page filled with the palette's page
// colour over a column without margins, and a 56 px top bar that starts with
// a back button (in the text colour) and is the column's first row.
struct MomentPageTopBar {
    static constexpr int kHeight = 56;

    QVBoxLayout *column = nullptr;
    QWidget *bar = nullptr;
    QHBoxLayout *row = nullptr; // the bar's row, holding the back button
    IconButton *back = nullptr;

    // `barFill`: the bar's own background, none when invalid.
    static MomentPageTopBar build(QWidget *page, const MomentPalette &pal, const QString &backName,
                                  QMargins rowMargins, QColor barFill = {});
};

} // namespace lirune
