#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace lirune {

// The kind of a chat. The order is part of the contract: the wire code is the
// position plus one (1 private, 2 group, 3 channel) and the stored chat record
// keeps the position. `private` is a keyword, hence the trailing underscore;
// its name in text forms is still "private".
enum class ChatType { private_, group, channel };

constexpr int chatTypeCode(ChatType type) { return int(type) + 1; }

// 1, 2, 3 give private, group, channel; any other code gives nothing.
std::optional<ChatType> chatTypeFromCode(qint64 code);

// "private", "group", "channel": the form routes and screens carry.
QString chatTypeName(ChatType type);
std::optional<ChatType> chatTypeFromName(QStringView name);

// "ChatType." followed by the name, e.g. "ChatType.group".
QString chatTypeText(ChatType type);

} // namespace lirune
