#pragma once

#include <QColor>

namespace lirune {

// The colours of the desktop home in the light and the dark theme.
struct HomePalette {
    QColor page;         // behind the rail
    QColor sidebar;      // the list column
    QColor content;      // the content pane's empty state
    QColor divider;      // the line between sidebar and content, and beside a panel
    QColor railBorder;   // the rail's hairline on its right
    QColor inactiveIcon; // rail icons of unselected tabs
    QColor text;         // the empty state's line
    QColor hint;         // the empty state's hint, fainter

    static HomePalette of(bool dark) {
        if (dark) {
            return {QColor(0, 0, 0), QColor(0x0D, 0x0D, 0x0D), QColor(0, 0, 0), QColor(0x2A, 0x2A, 0x2A),
                    QColor(0x2A, 0x2A, 0x2A), QColor(255, 255, 255, 138), QColor(255, 255, 255, 222),
                    QColor(255, 255, 255, 97)};
        }
        return {QColor(0xF2, 0xF2, 0xF2), QColor(0xF7, 0xF7, 0xF7), QColor(0xFA, 0xFA, 0xFA), QColor(0xE0, 0xE0, 0xE0),
                QColor(0xE0, 0xE0, 0xE0), QColor(0, 0, 0, 138), QColor(0, 0, 0, 222), QColor(0, 0, 0, 97)};
    }
};

} // namespace lirune
