#include "core/json/json.h"

#include <algorithm>
#include <vector>

namespace lirune {
namespace {

// Builds the value from nlohmann's parse events, refusing input nested deeper
// than kMaxJsonDepth: copying, dumping or comparing a value recurses once per
// level, so a deep enough document from outside would overflow the stack long
// after it was read.
//
// The members of an object are gathered first and moved into the object when
// it closes, with room for all of them made at once. Filling the object as
// it is read (as nlohmann's own builder does) grows its vector step by step,
// and a vector of (const name, value) pairs copies every member, nested
// values included, each time it grows. A name that comes again keeps its
// first place and takes the later value, as in nlohmann's own builder.
class JsonBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit JsonBuilder(Json &result) : _result(result) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t &) { return put(Json(v)); }
    bool string(string_t &v) { return put(Json(std::move(v))); }
    bool binary(binary_t &v) {
        Json value = Json::binary({});
        value.get_binary() = std::move(v);
        return put(std::move(value));
    }
    bool start_object(std::size_t) { return open(true); }
    bool key(string_t &v) {
        _levels[_depth - 1].key = std::move(v);
        return true;
    }
    bool end_object() {
        Level &level = _levels[--_depth];
        Json object(Json::value_t::object);
        auto &members = object.get_ref<Json::object_t &>();
        members.reserve(level.members.size());
        for (auto &member : level.members) {
            const auto &name = member.first;
            auto same = std::find_if(members.begin(), members.end(), [&name](const auto &m) { return m.first == name; });
            if (same == members.end()) members.emplace_back(std::move(member.first), std::move(member.second));
            else same->second = std::move(member.second);
        }
        level.members.clear();
        return put(std::move(object));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        Level &level = _levels[--_depth];
        Json array(std::move(level.items));
        level.items.clear();
        return put(std::move(array));
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) {
        _failed = true;
        return false;
    }
    bool failed() const { return _failed; }

private:
    // One open object or array; kept when it closes, so the next value at
    // that depth reuses its room.
    struct Level {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        Json::array_t items;
    };

    bool open(bool object) {
        if (_depth == kMaxJsonDepth) {
            _failed = true;
            return false;
        }
        if (std::size_t(_depth) == _levels.size()) _levels.emplace_back();
        _levels[_depth++].object = object;
        return true;
    }
    bool put(Json &&value) {
        if (_depth == 0) {
            _result = std::move(value);
            return true;
        }
        Level &level = _levels[_depth - 1];
        if (level.object) level.members.emplace_back(std::move(level.key), std::move(value));
        else level.items.push_back(std::move(value));
        return true;
    }

    Json &_result;
    std::vector<Level> _levels;
    int _depth = 0;
    bool _failed = false;
};

} // namespace

std::optional<Json> parseJson(const QByteArray &utf8) {
    Json value;
    JsonBuilder builder(value);
    const bool ok = Json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &builder,
                                    nlohmann::detail::input_format_t::json, true);
    if (!ok || builder.failed()) return std::nullopt;
    return value;
}

std::optional<Json> parseJson(const QString &text) { return parseJson(text.toUtf8()); }

QByteArray toJsonBytes(const Json &value) {
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString toJsonText(const Json &value) { return QString::fromUtf8(toJsonBytes(value)); }

} // namespace lirune
