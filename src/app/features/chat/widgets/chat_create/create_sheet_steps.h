#pragma once

#include "core/ui/modal_route.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace lirune {

class AppContainer;
struct ChatItem;

// The steps the create-group and create-channel sheets share.

// How both sheets are shown: they paint their own background and corners,
// and a drag makes them between half and 95 % of the window high.
ui::ModalOptions createSheetModalOptions();

// Picks a picture from the library (a copy at quality 85 within 800 × 800,
// deleted once the crop is done) and crops it in a dialog titled `title`.
// Gives the cropped file's path, or nothing when a step was left or
// `stillOpen` (asked after each step) says the sheet has gone.
QCoro::Task<std::optional<QString>> pickCroppedSheetAvatar(QWidget *sheet, QString title,
                                                           std::function<bool()> stillOpen);

// A red floating message over the sheet: why the chat was not created.
void showCreateSheetFailure(QWidget *sheet, const QString &text);

// Ends a creation the server answered: the sheet closes and the created chat
// ("group" or "channel") opens, in the desktop home's content pane when
// `desktop` is given (the sheet was opened from the desktop home), else with
// the router of `context`, when it has one (true); a refusal shows the
// server's reason, else `failedText`, and the sheet stays (false).
bool finishCreateSheet(QWidget *sheet, QWidget *context, const std::optional<ChatItem> &chat, const QString &refusal,
                       const QString &failedText, const QString &type, AppContainer *desktop = nullptr);

} // namespace lirune
