#pragma once

#include "core/async/shared_future.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace lirune {

// Lets the user choose one picture with the system's open dialog limited to
// image files; answers its path, or nothing when cancelled. The dialog is not
// modal-looping: the answer comes through the future.
class ImageFilePicker {
public:
    using Picker = std::function<SharedFuture<std::optional<QString>>(QWidget *context)>;
    static SharedFuture<std::optional<QString>> pickImage(QWidget *context);
    // Tests: answer from this function instead of a dialog (empty restores the dialog).
    static void setPickerForTests(Picker picker);
};

} // namespace lirune
