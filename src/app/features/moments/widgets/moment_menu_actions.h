#pragma once

#include "features/moments/providers/moment.h"

#include <QCoroTask>
#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

namespace lirune {

class MomentNotifier;

// What a menu action ended with: the text to show and whether it succeeded.
struct MomentActionOutcome {
    bool success = false;
    QString message;
};

// The moment menu and its actions, shared by the feed and the detail page.
class MomentMenuActions {
public:
    // Opens the menu for the moment at a press (global position) over the
    // window of `context`; answers the chosen action, or none when dismissed.
    static QCoro::Task<std::optional<QString>> showMenu(QWidget *context, QPoint globalPress, Moment moment, bool dark);

    // Runs one action through the notifier, with the dialogs it needs:
    // "private" (setPrivate), "delete" (after "确认删除"), "hide" (blockMoment),
    // "block" (blockUser with the author), "report" (a reason, then
    // blockMoment, waited for: thanks only when it succeeded). None when a
    // dialog was dismissed or the context went away before it answered.
    static QCoro::Task<std::optional<MomentActionOutcome>> run(QWidget *context, std::shared_ptr<MomentNotifier> feed,
                                                                QString action, Moment moment, bool dark);

    // Shows the outcome in the window's message bar for 4 s (green or red).
    static void showOutcome(QWidget *context, const MomentActionOutcome &outcome);
};

} // namespace lirune
