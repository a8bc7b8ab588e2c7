#include "features/chat/widgets/album_bubble/album_content.h"

#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/utils/lru_cache.h"

namespace lirune {
namespace {

constexpr int kDecodeCacheLimit = 256;

// Decoded albums by their text, failed decodes included.
using AlbumDecodeCache = LruCache<std::optional<AlbumContent>>;

AlbumDecodeCache &decodeCache() {
    static AlbumDecodeCache cache(kDecodeCacheLimit);
    return cache;
}

AlbumMediaItem readItem(const Json &json) {
    const JsonReader r(json);
    AlbumMediaItem item;
    item.url = r.text("url");
    item.thumb = r.textOrNull("thumb");
    item.w = r.integerOrNull("w");
    item.h = r.integerOrNull("h");
    item.video = r.boolean("video");
    item.dur = r.integerOrNull("dur");
    return item;
}

std::optional<AlbumContent> decode(const QString &text) {
    const auto doc = parseJson(text);
    if (!doc || !doc->is_object()) return std::nullopt;
    try {
        const JsonReader r(*doc);
        AlbumContent album;
        album.caption = r.textOrNull("caption");
        if (const Json *items = r.array("items")) {
            album.items.reserve(qsizetype(items->size()));
            for (const Json &e : *items) album.items.append(readItem(e));
        }
        return album;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

QString AlbumContent::encode() const {
    Json out = Json::object();
    if (caption && !caption->isEmpty()) out["caption"] = toStd(*caption);
    Json list = Json::array();
    for (const AlbumMediaItem &item : items) {
        Json o = Json::object();
        o["url"] = toStd(item.url);
        if (item.thumb) o["thumb"] = toStd(*item.thumb);
        if (item.w) o["w"] = *item.w;
        if (item.h) o["h"] = *item.h;
        o["video"] = item.video;
        if (item.dur) o["dur"] = *item.dur;
        list.push_back(std::move(o));
    }
    out["items"] = std::move(list);
    return toJsonText(out);
}

std::optional<AlbumContent> AlbumContent::tryDecode(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    AlbumDecodeCache &cache = decodeCache();
    if (const auto *hit = cache.find(text)) return *hit;
    std::optional<AlbumContent> album = decode(text);
    cache.insert(text, album);
    return album;
}

int AlbumContent::decodeCacheSize() { return decodeCache().count(); }

bool AlbumContent::isDecodeCached(const QString &text) { return decodeCache().contains(text); }

void AlbumContent::clearDecodeCache() { decodeCache().clear(); }

} // namespace lirune
