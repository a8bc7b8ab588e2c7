/*
 * Turns the settings JSON into a SystemSettings value and back, both for the server's answer and
 * for the copy kept in the preferences. Fallbacks are applied while reading, so toJson can write
 * each field without checks. The official lists pass through both directions untouched; their
 * elements are first checked when officialUserIds or officialChatIds builds a set from them.
 */
#include "core/services/api/system_settings.h"

#include "core/json/json_reader.h"

namespace lirune {
namespace {

// Booleans are never a failure: only the exact JSON value flips the default.
bool trueOnlyIfTrue(const JsonReader &r, const char *key) {
    // The pointer is tested before the type because get may find nothing. A number 1 or a text
    // "true" is not a JSON boolean and reads as false.
    const Json *v = r.get(key);
    return v && v->is_boolean() && v->get<bool>();
}

// The counterpart for switches that are on by default: 0, null or the text "false" still read as
// true.
bool trueUnlessFalse(const JsonReader &r, const char *key) {
    const Json *v = r.get(key);
    return !(v && v->is_boolean() && !v->get<bool>());
}

// A list key: absent or null gives an empty list, another kind than a list
// fails the read; the elements are kept as they came.
Json rawList(const JsonReader &r, const char *key) {
    const Json *a = r.array(key);
    return a ? *a : Json::array();
}

// Adds the elements of a list of ids; false when one is not text.
bool addTextIds(const Json &list, QSet<QString> &ids) {
    for (const Json &e : list) {
        // Stops at the first odd element but leaves the ids inserted before it in the set, so a
        // caller has to discard the set on false.
        if (!e.is_string()) return false;
        ids.insert(fromStd(e.get<std::string>()));
    }
    return true;
}

} // namespace

SystemSettings SystemSettings::fromJson(const Json &json) {
    const JsonReader r(json);
    SystemSettings s;
    s.appVersionIos = r.text("app_version_ios");
    s.appVersionAndroid = r.text("app_version_android");
    s.appForceUpdate = trueOnlyIfTrue(r, "app_force_update");
    s.appUpdateUrl = r.text("app_update_url");
    s.appUpdateUrlIos = r.text("app_update_url_ios");
    // The general URL has to be read before this. With "U" there and no iOS URL, the iOS field
    // becomes "U", and a cached copy written by toJson already holds the resolved value.
    if (s.appUpdateUrlIos.isEmpty()) s.appUpdateUrlIos = s.appUpdateUrl;
    s.appUpdateUrlAndroid = r.text("app_update_url_android");
    if (s.appUpdateUrlAndroid.isEmpty()) s.appUpdateUrlAndroid = s.appUpdateUrl;
    s.appUpdateMessage = r.text("app_update_message");
    s.allowRegister = trueUnlessFalse(r, "allow_register");
    s.requirePhoneBind = trueOnlyIfTrue(r, "require_phone_bind");
    s.enableMomentPost = trueUnlessFalse(r, "enable_moment_post");
    s.newUserFollowOfficial = trueOnlyIfTrue(r, "new_user_follow_official");
    s.newUserJoinGroup = trueOnlyIfTrue(r, "new_user_join_group");
    s.newUserJoinChannel = trueOnlyIfTrue(r, "new_user_join_channel");
    s.officialUsers = rawList(r, "official_users");
    s.officialGroups = rawList(r, "official_groups");
    s.officialChannels = rawList(r, "official_channels");
    // These fallbacks repeat the member initializers of the struct. Change both together, or a
    // default-constructed value would differ from one read without these keys.
    s.groupMaxMembers = r.integer("group_max_members", 200000);
    s.channelMaxMembers = r.integer("channel_max_members", 0);
    s.maxImageSize = r.integer("max_image_size", 10);
    s.maxVideoSize = r.integer("max_video_size", 100);
    s.maxFileSize = r.integer("max_file_size", 100);
    s.maxVoiceSize = r.integer("max_voice_size", 20);
    return s;
}

// SystemSettingsService compares two settings by this JSON and caches it, so a field left out here
// would be lost in the cache and its change would go unnoticed. Keys must match those in fromJson.
Json SystemSettings::toJson() const {
    Json j = Json::object();
    j["app_version_ios"] = toStd(appVersionIos);
    j["app_version_android"] = toStd(appVersionAndroid);
    j["app_force_update"] = appForceUpdate;
    j["app_update_url"] = toStd(appUpdateUrl);
    j["app_update_url_ios"] = toStd(appUpdateUrlIos);
    j["app_update_url_android"] = toStd(appUpdateUrlAndroid);
    j["app_update_message"] = toStd(appUpdateMessage);
    j["allow_register"] = allowRegister;
    j["require_phone_bind"] = requirePhoneBind;
    j["enable_moment_post"] = enableMomentPost;
    j["new_user_follow_official"] = newUserFollowOfficial;
    j["new_user_join_group"] = newUserJoinGroup;
    j["new_user_join_channel"] = newUserJoinChannel;
    j["official_users"] = officialUsers;
    j["official_groups"] = officialGroups;
    j["official_channels"] = officialChannels;
    j["group_max_members"] = groupMaxMembers;
    j["channel_max_members"] = channelMaxMembers;
    j["max_image_size"] = maxImageSize;
    j["max_video_size"] = maxVideoSize;
    j["max_file_size"] = maxFileSize;
    j["max_voice_size"] = maxVoiceSize;
    return j;
}

std::optional<QSet<QString>> SystemSettings::officialUserIds() const {
    QSet<QString> ids;
    // An empty list gives an empty set, which is a valid answer and differs from nullopt.
    if (!addTextIds(officialUsers, ids)) return std::nullopt;
    return ids;
}

std::optional<QSet<QString>> SystemSettings::officialChatIds() const {
    QSet<QString> ids;
    // One set holds both lists, so an id found in both counts once, and an odd element in either
    // list gives up the ids of the other too.
    if (!addTextIds(officialGroups, ids) || !addTextIds(officialChannels, ids)) return std::nullopt;
    return ids;
}

} // namespace lirune
