#pragma once

namespace lirune {

// The kind of a chat list row. `private` is a keyword, hence the trailing
// underscore.
enum class ChatItemType { private_, group, channel };

enum class ChatType;
// The chat kind of a row's kind (one to one).
ChatType chatTypeOf(ChatItemType type);

} // namespace lirune
