#include "features/chat/widgets/album_bubble/album_content.h"

#include "core/json/json.h"
#include "core/json/json_reader.h"

#include <QHash>
#include <list>

namespace lirune {
namespace {

constexpr int kDecodeCacheLimit = 256;

// Most recently used first; the index points into the list.
struct DecodeCache {
    struct Entry {
        QString text;
        std::optional<AlbumContent> album;
    };
    std::list<Entry> entries;
    QHash<QString, std::list<Entry>::iterator> index;
};

DecodeCache &decodeCache() {
    static DecodeCache cache;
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
    DecodeCache &cache = decodeCache();
    if (auto it = cache.index.constFind(text); it != cache.index.constEnd()) {
        cache.entries.splice(cache.entries.begin(), cache.entries, *it);
        return (*it)->album;
    }
    std::optional<AlbumContent> album = decode(text);
    cache.entries.push_front({text, album});
    cache.index.insert(text, cache.entries.begin());
    if (cache.entries.size() > size_t(kDecodeCacheLimit)) {
        cache.index.remove(cache.entries.back().text);
        cache.entries.pop_back();
    }
    return album;
}

int AlbumContent::decodeCacheSize() { return int(decodeCache().entries.size()); }

bool AlbumContent::isDecodeCached(const QString &text) { return decodeCache().index.contains(text); }

void AlbumContent::clearDecodeCache() {
    decodeCache().entries.clear();
    decodeCache().index.clear();
}

} // namespace lirune
