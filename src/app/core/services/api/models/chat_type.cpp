/*
 * Converts chat kinds between wire codes, names and a prefixed text form. chatTypeName and
 * chatTypeFromName must keep the same three spellings, or a name written by one is no longer read
 * by the other.
 */
#include "core/services/api/models/chat_type.h"

namespace lirune {

std::optional<ChatType> chatTypeFromCode(qint64 code) {
    switch (code) {
    case 1: return ChatType::private_;
    case 2: return ChatType::group;
    case 3: return ChatType::channel;
    default: return std::nullopt;
    }
}

QString chatTypeName(ChatType type) {
    switch (type) {
    case ChatType::private_: return QStringLiteral("private");
    case ChatType::group: return QStringLiteral("group");
    case ChatType::channel: return QStringLiteral("channel");
    }
    // Reached only for a value outside the three enumerators, such as a cast integer.
    return QStringLiteral("private");
}

// The match is exact: "Group" and the prefixed "ChatType.group" both give nothing.
std::optional<ChatType> chatTypeFromName(QStringView name) {
    if (name == u"private") return ChatType::private_;
    if (name == u"group") return ChatType::group;
    if (name == u"channel") return ChatType::channel;
    return std::nullopt;
}

QString chatTypeText(ChatType type) { return QStringLiteral("ChatType.") + chatTypeName(type); }

} // namespace lirune
