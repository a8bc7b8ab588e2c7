/*
 * Turns the JSON of a user search into result values and cleans up the typed keyword.
 */
#include "features/contacts/models/search_result.h"

#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/services/api/api_config.h"

namespace lirune {

SearchResult SearchResult::fromJson(const Json &json) {
    const JsonReader r(json);
    SearchResult s;
    s.id = r.text("id");
    s.name = r.has("name") ? r.text("name") : r.text("nickname");
    // The value is dropped; the read is there so that a nickname of the wrong kind throws even
    // when name is used instead.
    if (r.has("nickname")) (void)r.text("nickname");
    s.username = r.textOrNull("username");
    s.avatar = r.textOrNull("avatar");
    if (s.avatar && !s.avatar->isEmpty()) s.avatar = ApiConfig::getMediaUrl(*s.avatar);
    s.bio = r.textOrNull("bio");
    s.type = r.text("type", QStringLiteral("user"));
    s.memberCount = r.integer("member_count");
    (void)r.boolean("is_member");
    return s;
}

// A hit that throws ends the whole call, so no partial list is returned.
QList<SearchResult> SearchResult::listFromJson(const Json &data) {
    const JsonReader r(data);
    QList<SearchResult> out;
    if (const Json *list = r.array("list"))
        for (const Json &hit : *list) out.append(fromJson(hit));
    return out;
}

// Trimming comes first, so " @bob" gives "bob"; only one sign goes, so "@@bob" gives "@bob".
QString userSearchKeyword(const QString &text) {
    QString k = text.trimmed();
    if (k.startsWith(u'@')) k.remove(0, 1);
    return k;
}

} // namespace lirune
