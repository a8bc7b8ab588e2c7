#pragma once

#include <functional>

class QWidget;

namespace lirune::ui {

// Esc pressed anywhere in the window of `layer` runs `close` while `layer` is
// shown and is the uppermost entry of its overlay layer that takes the
// pointer: a full-window viewer answers Esc whichever widget below it kept
// the keyboard focus. Ends with the layer.
void closeOnEscape(QWidget *layer, std::function<void()> close);

} // namespace lirune::ui
