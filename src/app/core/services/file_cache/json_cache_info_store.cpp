/*
 * Keeps the cache objects in a hash in memory and mirrors them to a JSON file through a pool of
 * one thread. Each operation passes through whenLoaded, which runs it at once after the first read
 * or queues it until that read ends. Operations that alter the hash call changed(), which starts a
 * background write of a snapshot or, during a write, asks for one more. Results return through
 * _context, so the hash and flags need no lock while callers stay on that object's thread.
 */
#include "core/services/file_cache/json_cache_info_store.h"

#include "core/json/json.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QObject>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace lirune {
namespace {

using ObjectMap = QHash<QString, CacheObject>;

ObjectMap readObjects(const QString &path) {
    ObjectMap out;
    QFile f(path);
    // A file that cannot be opened, as at the first start, gives an empty map without a log line.
    if (!f.open(QIODevice::ReadOnly)) return out;
    const auto doc = parseJson(f.readAll());
    if (!doc || !doc->is_object() || !doc->contains("objects") || !(*doc)["objects"].is_array()) {
        LOG_LINE("FileCache", QStringLiteral("Unreadable cache index %1, starting empty").arg(path));
        return out;
    }
    for (const Json &o : (*doc)["objects"]) {
        // Entries that are not whole are skipped; their files go with the next clean-up.
        if (!o.is_object()) continue;
        const auto text = [&](const char *k) -> std::optional<QString> {
            auto it = o.find(k);
            if (it == o.end() || !it->is_string()) return std::nullopt;
            return fromStd(it->get<std::string>());
        };
        // Only whole numbers pass: a length stored as 12.0 is a floating-point value, so that
        // entry is skipped.
        const auto number = [&](const char *k) -> std::optional<qint64> {
            auto it = o.find(k);
            if (it == o.end() || !it->is_number_integer()) return std::nullopt;
            return it->get<qint64>();
        };
        const auto key = text("key"), rel = text("relativePath");
        const auto validTill = number("validTill"), touched = number("touched"), length = number("length");
        if (!key || !rel || !validTill || !touched || !length) continue;
        out.insert(*key, CacheObject{*key, *rel, Timestamp::fromMicros(*validTill), Timestamp::fromMicros(*touched),
                                     *length});
    }
    return out;
}

bool writeObjects(const QString &path, const ObjectMap &objects) {
    Json list = Json::array();
    for (const CacheObject &o : objects) {
        list.push_back(Json{{"key", toStd(o.key)},
                            {"relativePath", toStd(o.relativePath)},
                            {"validTill", o.validTill.micros()},
                            {"touched", o.touched.micros()},
                            {"length", o.length}});
    }
    const Json doc{{"version", 1}, {"objects", std::move(list)}};
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the index in commit(), which fails if an
    // earlier write failed; so the result of write() need not be checked, and a broken write
    // leaves the old index in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(toJsonBytes(doc));
    return f.commit();
}

} // namespace

JsonCacheInfoStore::JsonCacheInfoStore(const QString &filePath)
    : _path(filePath), _io(std::make_unique<QThreadPool>()), _context(std::make_unique<QObject>()) {
    // One thread makes reads and writes run in the order queued, so an older snapshot cannot land
    // after a newer one.
    _io->setMaxThreadCount(1);
}

JsonCacheInfoStore::~JsonCacheInfoStore() {
    _io->waitForDone();
    _context.reset(); // continuations still queued to it are dropped
    // Without the _loaded test an empty map could replace a file that was never read. This write
    // runs on the calling thread, once the pool is idle.
    if ((_dirty || _saveAgain) && _loaded) writeObjects(_path, _objects);
}

template <typename T>
DbFuture<T> JsonCacheInfoStore::whenLoaded(std::function<DbResult<T>()> op) {
    if (_loaded) return readyDbFuture(op());
    Completer<DbResult<T>> completer;
    auto future = completer.future();
    _waiting.push_back([op = std::move(op), completer]() mutable { completer.complete(op()); });
    startLoad();
    return future;
}

void JsonCacheInfoStore::startLoad() {
    if (_loading || _loaded) return;
    _loading = true;
    const QString path = _path;
    QtConcurrent::run(_io.get(), [path] { return readObjects(path); })
        .then(_context.get(), [this](ObjectMap objects) {
            _objects = std::move(objects);
            // Set before the queued operations run, so a call made from one of them runs directly
            // instead of joining a queue that has already been taken.
            _loaded = true;
            _loading = false;
            auto waiting = std::move(_waiting);
            _waiting.clear();
            for (auto &fn : waiting) fn();
        });
}

// Three puts in a row on an empty, loaded store cause two writes: the first starts one with a
// snapshot of one object, the second and third only set _saveAgain, and the follow-up write holds
// all three.
void JsonCacheInfoStore::changed() {
    _dirty = true;
    if (_saving) {
        _saveAgain = true;
        return;
    }
    startSave();
}

void JsonCacheInfoStore::startSave() {
    _saving = true;
    _dirty = false;
    const QString path = _path;
    // The copy shares its data with _objects until either changes, so the worker sees a stable
    // state while the hash goes on being edited.
    const ObjectMap snapshot = _objects;
    QtConcurrent::run(_io.get(), [path, snapshot] { return writeObjects(path, snapshot); })
        .then(_context.get(), [this](bool ok) {
            _saving = false;
            if (!ok) {
                LOG_LINE("FileCache", QStringLiteral("Cannot write cache index %1").arg(_path));
                // Unless _saveAgain is set, nothing retries at once; the mark lets the destructor
                // try again, and the next change writes the whole map anyway.
                _dirty = true;
            }
            if (_saveAgain) {
                _saveAgain = false;
                startSave();
            }
        });
}

DbFuture<std::optional<CacheObject>> JsonCacheInfoStore::get(const QString &key) {
    return whenLoaded<std::optional<CacheObject>>([this, key] {
        auto it = _objects.constFind(key);
        // A missing key is a success that holds nothing, not an error.
        return DbResult<std::optional<CacheObject>>::success(it == _objects.constEnd() ? std::nullopt
                                                                                         : std::optional(*it));
    });
}

DbFuture<void> JsonCacheInfoStore::put(const CacheObject &object) {
    return whenLoaded<void>([this, object] {
        _objects.insert(object.key, object);
        changed();
        return DbResult<void>::success();
    });
}

DbFuture<void> JsonCacheInfoStore::remove(const QStringList &keys) {
    return whenLoaded<void>([this, keys] {
        for (const QString &k : keys) _objects.remove(k);
        changed();
        return DbResult<void>::success();
    });
}

DbFuture<void> JsonCacheInfoStore::removeIfUnchanged(const QList<CacheObject> &objects) {
    return whenLoaded<void>([this, objects] {
        for (const CacheObject &o : objects) {
            auto it = _objects.find(o.key);
            // The path tells whether the entry still means the same file: if the caller listed
            // a.jpg and a put has since stored b.jpg under that key, the entry stays. A changed
            // touched time alone does not save it.
            if (it != _objects.end() && it->relativePath == o.relativePath) _objects.erase(it);
        }
        changed();
        return DbResult<void>::success();
    });
}

DbFuture<QList<CacheObject>> JsonCacheInfoStore::all() {
    return whenLoaded<QList<CacheObject>>([this] { return DbResult<QList<CacheObject>>::success(_objects.values()); });
}

DbFuture<void> JsonCacheInfoStore::clear() {
    return whenLoaded<void>([this] {
        _objects.clear();
        changed();
        return DbResult<void>::success();
    });
}

} // namespace lirune
