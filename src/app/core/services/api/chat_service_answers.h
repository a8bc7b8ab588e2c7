#pragma once

// How ChatService reads its list, value and object answers, and the paths it
// builds from ids. Included by the service's own .cpp files only.
#include "core/json/json_reader.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_response.h"
#include "core/services/api/chat_service.h"
#include "core/utils/path_segment.h"

#include <QList>

namespace lirune::chat_answers {

// "/chat/" + the id as one encoded segment + suffix; nothing for an id that
// cannot be one segment.
inline std::optional<QString> chatPath(const QString &chatId, const QString &suffix = {}) {
    const auto segment = encodePathSegment(chatId);
    if (!segment) return std::nullopt;
    return QStringLiteral("/chat/") + *segment + suffix;
}

// The answer to a call whose path id was refused: no request was made.
template <class T>
ApiResponse<T> refused() {
    return ApiResponse<T>(-1, ChatService::invalidIdMessage());
}

// GET or POST (no body unless given) under "/chat/{chatId}"; a refused id
// answers refused<Json>() without a request, which every reader below passes
// on as a failure.
inline QCoro::Task<ApiResponse<Json>> getUnderChat(std::shared_ptr<ApiClient> client, QString chatId, QString suffix,
                                                   QueryParameters query = {}) {
    const auto path = chatPath(chatId, suffix);
    if (!path) co_return refused<Json>();
    co_return co_await client->get(*path, std::move(query));
}
inline QCoro::Task<ApiResponse<Json>> postUnderChat(std::shared_ptr<ApiClient> client, QString chatId, QString suffix,
                                                    std::optional<Json> body = std::nullopt) {
    const auto path = chatPath(chatId, suffix);
    if (!path) co_return refused<Json>();
    co_return co_await client->post(*path, std::move(body));
}

// Each element of a JSON list read by T::fromJson, in the server's order.
// Throws JsonReadError on a value that is not a list or an element T refuses.
template <class T>
QList<T> readElements(const Json &list) {
    if (!list.is_array()) throw JsonReadError("data: expected a list");
    QList<T> out;
    out.reserve(qsizetype(list.size()));
    for (const Json &e : list) out.append(T::fromJson(e));
    return out;
}

// A successful answer carries data: code 0 with data present. Code 0 alone is
// no proof of data.
inline bool hasData(const ApiResponse<Json> &r) { return r.code == 0 && r.data.has_value(); }

// List answer: data itself is the list (key null), or data is an object whose
// `key` holds the list (absent or null: empty). Anything else than success
// gives the answer's code and message with an empty list;
// carriedData tells the two apart.
template <class T>
ApiResponse<QList<T>> readList(const ApiResponse<Json> &r, const char *key) {
    if (!hasData(r)) return ApiResponse<QList<T>>(r.code, r.message, QList<T>{});
    ApiResponse<QList<T>> out(0, r.message);
    out.carriedData = true;
    if (!key) {
        out.data = readElements<T>(*r.data);
        return out;
    }
    const Json *list = JsonReader(*r.data).array(key);
    out.data = list ? readElements<T>(*list) : QList<T>{};
    return out;
}

// Value answer: one key of data, read by `read(reader, key)`; otherwise the
// answer's code and message without a value.
template <class T, class Read>
ApiResponse<T> readValue(const ApiResponse<Json> &r, Read &&read) {
    if (!hasData(r)) return ApiResponse<T>(r.code, r.message);
    return ApiResponse<T>(0, r.message, read(JsonReader(*r.data)));
}

// Object answer: data must be an object, read by T::fromJson; otherwise the
// answer's code and message without data.
template <class T>
ApiResponse<T> readObject(const ApiResponse<Json> &r) {
    if (!hasData(r)) return ApiResponse<T>(r.code, r.message);
    if (!r.data->is_object()) throw JsonReadError("data: expected an object");
    return ApiResponse<T>(0, r.message, T::fromJson(*r.data));
}

} // namespace lirune::chat_answers
