#include "core/json/json.h"

namespace lirune {

std::optional<Json> parseJson(const QByteArray &utf8) {
    Json value = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QString &text) { return parseJson(text.toUtf8()); }

QByteArray toJsonBytes(const Json &value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString toJsonText(const Json &value) { return QString::fromUtf8(toJsonBytes(value)); }

} // namespace lirune
