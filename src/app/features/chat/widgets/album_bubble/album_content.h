#pragma once

#include "core/json/json_fwd.h"

#include <QList>
#include <QString>
#include <optional>

namespace lirune {

// One picture or video of an album. JSON keys "url", "thumb", "w", "h",
// "video", "dur".
struct AlbumMediaItem {
    QString url; // empty when missing
    std::optional<QString> thumb;
    std::optional<qint64> w;
    std::optional<qint64> h;
    bool video = false;
    std::optional<qint64> dur; // whole seconds

    bool operator==(const AlbumMediaItem &) const = default;
};

// The content of an album message: an optional caption and its media in order.
struct AlbumContent {
    std::optional<QString> caption;
    QList<AlbumMediaItem> items;

    // {"caption" (only when not empty), "items": [{"url", "thumb"?, "w"?, "h"?,
    // "video", "dur"?}, ...]} as compact JSON text.
    QString encode() const;

    // The album in the text, or nothing (empty text, not a JSON object, an
    // item or caption of the wrong kind). Answers, the empty ones included,
    // are kept in a process-wide cache of the 256 most recently used texts.
    static std::optional<AlbumContent> tryDecode(const QString &text);

    // Tests and benchmarks: the decode cache's size, whether it holds a text,
    // and emptying it.
    static int decodeCacheSize();
    static bool isDecodeCached(const QString &text);
    static void clearDecodeCache();

    bool operator==(const AlbumContent &) const = default;
};

} // namespace lirune
