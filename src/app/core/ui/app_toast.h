#pragma once

#include <QString>

class QWidget;

namespace lirune::ui {

// A short passive message near the bottom of the window: a dark rounded
// label that fades in, stays for `durationMs`, fades out and goes away. At
// most one toast is on screen: a new one replaces the one still shown at once.
// Clicks pass through it to what lies beneath.
class AppToast {
public:
    static constexpr int kDefaultDurationMs = 1600;
    static constexpr int kFadeMs = 200;
    // Shown above the pages and dialogs open now, on the overlay layer of the
    // window of `context`. Without such a layer nothing is shown.
    static void show(QWidget *context, const QString &message, int durationMs = kDefaultDurationMs);
    // The toast on screen now, or nullptr (tests).
    static QWidget *current();
};

} // namespace lirune::ui
