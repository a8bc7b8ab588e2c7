#pragma once

#include "core/json/json_fwd.h"

#include <QtGlobal>

namespace lirune {

// How many shared items of each kind a chat has. The four names are the four
// values of the media list's "type" parameter.
struct ChatMediaCounts {
    qint64 media = 0; // photos and videos
    qint64 file = 0;
    qint64 link = 0;
    qint64 voice = 0; // voice messages

    // Throws JsonReadError on a value of the wrong kind.
    static ChatMediaCounts fromJson(const Json &json);
};

} // namespace lirune
