#pragma once

namespace lirune {

// The actions on one chat list row, in this order. `delete_` carries an
// underscore because `delete` is a keyword.
enum class SwipeAction { pin, mute, read, delete_ };

} // namespace lirune
