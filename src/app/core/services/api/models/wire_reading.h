#pragma once

// Reading helpers shared by the wire models' readers (included by their .cpp
// files only). Every helper follows the house reading rules of JsonReader.
#include "core/async/scheduler.h"
#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"

#include <QList>

namespace lirune::wire {

// Media path: text or null; a non-empty text becomes an absolute URL on the
// API host, null and the empty text stay as they are.
inline std::optional<QString> mediaPath(const JsonReader &r, const char *key) {
    auto v = r.textOrNull(key);
    if (v && !v->isEmpty()) return ApiConfig::getMediaUrl(*v);
    return v;
}

// Time whose absence means the moment of reading.
inline Timestamp timeOrNow(const JsonReader &r, const char *key) {
    if (auto t = r.time(key)) return *t;
    return scheduler().now();
}

// A list of objects, each read by T::fromJson; absent gives an empty list.
template <class T>
QList<T> objectList(const JsonReader &r, const char *key) {
    QList<T> out;
    if (const Json *a = r.array(key)) {
        out.reserve(qsizetype(a->size()));
        for (const Json &e : *a) out.append(T::fromJson(e));
    }
    return out;
}

} // namespace lirune::wire
