/*
 * Turns a frame into JSON text, leaving out unset fields; a bare ping carries only "type".
 */
#include "core/services/api/ws_message.h"

namespace lirune {

Json WSMessage::toJson() const {
    Json out = Json::object();
    out["type"] = toStd(type);
    if (seq) out["seq"] = *seq;
    if (data) out["data"] = *data;
    return out;
}

QString WSMessage::toJsonString() const { return toJsonText(toJson()); }

} // namespace lirune
