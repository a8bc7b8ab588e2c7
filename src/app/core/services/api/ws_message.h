#pragma once

#include "core/json/json.h"

#include <QString>
#include <optional>

namespace lirune {

// A frame the client sends over the WebSocket: "subscribe", "typing" or
// "ping". Its text is a JSON object with the keys "type", "seq" (when set)
// and "data" (when set), in that order.
struct WSMessage {
    QString type;
    std::optional<qint64> seq;
    std::optional<Json> data; // a JSON object

    Json toJson() const;
    QString toJsonString() const;
};

} // namespace lirune
