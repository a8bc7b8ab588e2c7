#include "core/json/json.h"

namespace lirune {
namespace {

// Builds the value like nlohmann's own DOM parser, but refuses input nested
// deeper than kMaxJsonDepth: copying, dumping or comparing a value recurses
// once per level, so a deep enough document from outside would overflow the
// stack long after it was read.
class DepthLimitedJsonSax {
public:
    using Inner = nlohmann::detail::json_sax_dom_parser<Json>;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit DepthLimitedJsonSax(Json &result) : _inner(result, false) {}

    bool null() { return _inner.null(); }
    bool boolean(bool v) { return _inner.boolean(v); }
    bool number_integer(number_integer_t v) { return _inner.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return _inner.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t &s) { return _inner.number_float(v, s); }
    bool string(string_t &v) { return _inner.string(v); }
    bool binary(binary_t &v) { return _inner.binary(v); }
    bool start_object(std::size_t n) { return enter() && _inner.start_object(n); }
    bool key(string_t &v) { return _inner.key(v); }
    bool end_object() {
        --_depth;
        return _inner.end_object();
    }
    bool start_array(std::size_t n) { return enter() && _inner.start_array(n); }
    bool end_array() {
        --_depth;
        return _inner.end_array();
    }
    bool parse_error(std::size_t pos, const std::string &token, const nlohmann::detail::exception &e) {
        return _inner.parse_error(pos, token, e);
    }
    bool tooDeep() const { return _tooDeep; }

private:
    bool enter() {
        if (++_depth > kMaxJsonDepth) _tooDeep = true;
        return !_tooDeep;
    }

    Inner _inner;
    int _depth = 0;
    bool _tooDeep = false;
};

} // namespace

std::optional<Json> parseJson(const QByteArray &utf8) {
    Json value;
    DepthLimitedJsonSax sax(value);
    const bool ok = Json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &sax,
                                    nlohmann::detail::input_format_t::json, true);
    if (!ok || sax.tooDeep() || value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QString &text) { return parseJson(text.toUtf8()); }

QByteArray toJsonBytes(const Json &value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString toJsonText(const Json &value) { return QString::fromUtf8(toJsonBytes(value)); }

} // namespace lirune
