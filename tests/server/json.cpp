/*
 * Measures bracket nesting in one pass over the raw bytes, then lets nlohmann parse without
 * exceptions, so text nested too deeply is refused before a tree is built.
 */
#include "server/json.h"

namespace lirune::testserver {

std::optional<Json> parseBody(const QByteArray &body, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            // Skips the escaped byte, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            // With a limit of 32, the 33rd bracket open at once refuses the text.
            if (++depth > maxDepth) return std::nullopt;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    Json j = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

} // namespace lirune::testserver
