#pragma once

#include "core/json/json.h"

#include <QStringList>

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
    QStringList officialUsers;
    QStringList officialGroups;
    QStringList officialChannels;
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
};

} // namespace lirune
