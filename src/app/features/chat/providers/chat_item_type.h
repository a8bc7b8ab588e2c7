#pragma once

namespace lirune {

// The kind of a chat list row. `private` is a keyword, hence the trailing
// underscore.
enum class ChatItemType { private_, group, channel };

} // namespace lirune
