/*
 * Fills in the test server's default settings and agreement texts, and gives request code one way
 * to read input and build answers. The readers of JSON fields all go through body(), which parses
 * the request once and keeps the result. Bad input leaves them as an ApiError, so callers use what
 * they get without checking it again. Answers share one envelope of code, message and data.
 */
#include "server/backend.h"

namespace lirune::testserver {

Backend::Backend() {
    // A list made up only of pairs that start with a string becomes a JSON object; one entry of
    // another shape would turn the whole value into an array.
    settings = Json{
        {"app_version_ios", "1.0.0"},
        {"app_version_android", "1.0.0"},
        {"app_force_update", false},
        {"app_update_url", ""},
        {"app_update_url_ios", ""},
        {"app_update_url_android", ""},
        {"app_update_message", ""},
        {"allow_register", true},
        {"require_phone_bind", false},
        {"enable_moment_post", true},
        {"new_user_follow_official", false},
        {"new_user_join_group", false},
        {"new_user_join_channel", false},
        {"official_users", Json::array()},
        {"official_groups", Json::array()},
        {"official_channels", Json::array()},
        {"group_max_members", 200000},
        {"channel_max_members", 0},
        {"max_image_size", 10},
        {"max_video_size", 100},
        {"max_file_size", 100},
        {"max_voice_size", 20},
    };
    userAgreement = Json{{"title", "用户协议"},
                         {"content", "# 用户协议\n\n欢迎使用 Lirune。\n\n## 一、服务内容\n\n这是本地测试服务器提供的协议文本。\n"}};
    privacyPolicy = Json{{"title", "隐私政策"},
                         {"content", "# 隐私政策\n\n本地测试服务器只在内存中保存数据，停止后全部清除。\n"}};
}

QByteArray envelope(int code, const QString &message, const Json &data) {
    Json j = Json::object();
    j["code"] = code;
    j["message"] = utf8(message);
    // Written even when null, so an error answer still has a "data" key.
    j["data"] = data;
    return bytes(j);
}

HttpResponse okResponse(const Json &data, const QString &message) {
    return HttpResponse::json(200, envelope(0, message, data));
}

HttpResponse errorResponse(int status, const QString &message, int code) {
    // A code of 0 stands for "same as the HTTP status": status 404 with code 0 puts 404 in the
    // body too.
    return HttpResponse::json(status, envelope(code ? code : status, message, nullptr));
}

// Does not return. Callers rely on this: str() and integer() read their optional right after the
// check.
void badRequest(const QString &what) { throw ApiError(400, QStringLiteral("参数错误: ") + what); }

QString RequestContext::query(const QString &key) const { return log.queryValue(key); }

bool RequestContext::hasQuery(const QString &key) const { return log.query.hasQueryItem(key); }

// A missing key gives the fallback as it is, without clamping. Text that is not a whole number,
// such as "12x" or an empty value, is a 400, while a number out of range is moved to the nearest
// limit: 500 with limits 1 to 100 gives 100.
qint64 RequestContext::queryInt(const QString &key, qint64 fallback, qint64 min, qint64 max) const {
    if (!hasQuery(key)) return fallback;
    bool ok = false;
    const qint64 v = query(key).toLongLong(&ok);
    if (!ok) badRequest(key);
    return std::clamp(v, min, max);
}

const Json &RequestContext::body() {
    if (!_bodyParsed) {
        _bodyParsed = true;
        _body = parseBody(req.body);
        if (!_body) throw ApiError(400, QStringLiteral("请求体不是有效的JSON"));
    }
    if (!_body->is_object()) throw ApiError(400, QStringLiteral("请求体必须是JSON对象"));
    return *_body;
}

// An explicit null counts as missing, so {"a":null} gives nullopt from the opt readers and a 400
// from str() and integer().
bool RequestContext::has(const char *key) {
    const Json &b = body();
    auto it = b.find(key);
    return it != b.end() && !it->is_null();
}

std::optional<QString> RequestContext::optStr(const char *key) {
    if (!has(key)) return std::nullopt;
    // Indexing a const object does not check for a missing key, so has() must come first.
    const Json &v = body()[key];
    if (!v.is_string()) badRequest(QString::fromLatin1(key));
    return qstr(v.get<std::string>());
}

QString RequestContext::str(const char *key) {
    auto v = optStr(key);
    if (!v) badRequest(QString::fromLatin1(key));
    return *v;
}

std::optional<qint64> RequestContext::optInt(const char *key) {
    if (!has(key)) return std::nullopt;
    const Json &v = body()[key];
    if (!v.is_number_integer()) badRequest(QString::fromLatin1(key));
    // Values above the signed range are stored as unsigned and would turn negative in the
    // conversion below; 9223372036854775808 is the first one refused.
    if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        badRequest(QString::fromLatin1(key));
    return v.get<qint64>();
}

qint64 RequestContext::integer(const char *key) {
    auto v = optInt(key);
    if (!v) badRequest(QString::fromLatin1(key));
    return *v;
}

std::optional<bool> RequestContext::optBool(const char *key) {
    if (!has(key)) return std::nullopt;
    const Json &v = body()[key];
    if (!v.is_boolean()) badRequest(QString::fromLatin1(key));
    return v.get<bool>();
}

const Json &RequestContext::object(const char *key) {
    if (!has(key) || !body()[key].is_object()) badRequest(QString::fromLatin1(key));
    return body()[key];
}

// A missing list reads as empty, but a single element that is not a string refuses the whole
// request.
QStringList RequestContext::strList(const char *key) {
    QStringList out;
    if (!has(key)) return out;
    const Json &v = body()[key];
    if (!v.is_array()) badRequest(QString::fromLatin1(key));
    for (const auto &e : v) {
        if (!e.is_string()) badRequest(QString::fromLatin1(key));
        out.append(qstr(e.get<std::string>()));
    }
    return out;
}

Chat &RequestContext::chatParam(const QString &uuid) {
    Chat *c = uuid.isEmpty() ? nullptr : store.chat(uuid);
    if (!c) throw ApiError(404, QStringLiteral("会话不存在"));
    return *c;
}

// An unknown chat is a 404 before membership is looked at; a request without a user is a 403, like
// one from a non-member.
Chat &RequestContext::memberChat(const QString &uuid) {
    Chat &c = chatParam(uuid);
    if (!user || !c.member(user->id)) throw ApiError(403, QStringLiteral("你不是该会话的成员"));
    return c;
}

Member &RequestContext::me(Chat &chat) {
    Member *m = user ? chat.member(user->id) : nullptr;
    if (!m) throw ApiError(403, QStringLiteral("你不是该会话的成员"));
    return *m;
}

} // namespace lirune::testserver
