#pragma once

#include "core/async/shared_future.h"

#include <QString>
#include <optional>

class QWidget;

namespace lirune {

// Asks for the six-digit pay password in a bottom sheet over the window of
// `context`: answers the digits once six are typed, or nothing when the sheet
// is closed before (the cross, a click beside it, Escape, dragging it down).
// Each dialog starts empty; the digits leave with the sheet.
SharedFuture<std::optional<QString>> showPayPasswordDialog(QWidget *context, const QString &amount,
                                                           const QString &title, const QString &subtitle);

} // namespace lirune
