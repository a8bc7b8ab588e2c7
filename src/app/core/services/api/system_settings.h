#pragma once

#include "core/json/json.h"

#include <QSet>
#include <QString>
#include <optional>

namespace lirune {

// Application-wide settings published by the backend (GET /app/settings).
struct SystemSettings {
    QString appVersionIos;
    QString appVersionAndroid;
    bool appForceUpdate = false;
    QString appUpdateUrl;
    QString appUpdateUrlIos;
    QString appUpdateUrlAndroid;
    QString appUpdateMessage;
    bool allowRegister = true;
    bool requirePhoneBind = false;
    bool enableMomentPost = true;
    bool newUserFollowOfficial = false;
    bool newUserJoinGroup = false;
    bool newUserJoinChannel = false;
    // The official id lists as the server sent them (JSON arrays, elements
    // not checked): an odd element must not cost the limits above, so it only
    // fails the official-id sets read from them.
    Json officialUsers = Json::array();
    Json officialGroups = Json::array();
    Json officialChannels = Json::array();
    qint64 groupMaxMembers = 200000;
    qint64 channelMaxMembers = 0;
    qint64 maxImageSize = 10; // MB
    qint64 maxVideoSize = 100;
    qint64 maxFileSize = 100;
    qint64 maxVoiceSize = 20;

    // Strict for texts, integers and lists (throws JsonReadError); lenient
    // for booleans.
    static SystemSettings fromJson(const Json &json);
    // All 22 keys in their fixed order, platform URLs resolved.
    Json toJson() const;

    // The official users, and the official groups followed by the official
    // channels, as sets; none when an element of those lists is not text.
    std::optional<QSet<QString>> officialUserIds() const;
    std::optional<QSet<QString>> officialChatIds() const;
};

} // namespace lirune
