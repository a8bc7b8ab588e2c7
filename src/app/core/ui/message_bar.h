#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QWidget;

namespace lirune::ui {

struct MessageBarOptions {
    int durationMs = 4000;
    QColor background;           // invalid: the theme's message bar colour
    QString actionLabel;         // a text button at the right when not empty
    std::function<void()> action;
};

// The floating message bar at the bottom of the window. It belongs to the
// window, not to a page: it stays when the page that showed it is popped.
// Bars are shown one after the other; a new one waits until the one on
// screen has gone (hideCurrent() makes room at once).
class MessageBar {
public:
    static constexpr int kAnimationMs = 250;
    static constexpr int kMaxWidth = 560;
    static void show(QWidget *context, const QString &text, MessageBarOptions options = {});
    // Starts hiding the bar on screen (the next one follows).
    static void hideCurrent(QWidget *context);
    // Removes the bar on screen and every waiting one at once.
    static void clear(QWidget *context);
    // The text of the bar on screen, or an empty text (tests).
    static QString currentText(QWidget *context);
};

} // namespace lirune::ui
