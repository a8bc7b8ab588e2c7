/*
 * Keeps typed settings in memory and mirrors them to one JSON file. Reads and changes go through a
 * stored key, which depends on the key's scope and on the account that owns the data, itself one
 * of the stored values. A change marks a write as due; the write turns all values into bytes on
 * the calling thread and hands only those bytes and the path to a single worker thread. Loading
 * happens once, in the constructor, and also moves values kept under plain keys into their
 * account's space.
 */
#include "core/services/storage/preferences.h"

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/services/storage/preference_keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <cmath>

namespace lirune {
namespace {

// These names are the type tags in the file and have to match kindFromName: an entry whose tag is
// not recognized there is skipped on load.
const char *kindName(Preferences::Kind k) {
    switch (k) {
    case Preferences::Kind::Bool: return "bool";
    case Preferences::Kind::Int: return "int";
    case Preferences::Kind::Double: return "double";
    case Preferences::Kind::Text: return "text";
    case Preferences::Kind::TextList: return "list";
    }
    return "?";
}

std::optional<Preferences::Kind> kindFromName(const std::string &n) {
    if (n == "bool") return Preferences::Kind::Bool;
    if (n == "int") return Preferences::Kind::Int;
    if (n == "double") return Preferences::Kind::Double;
    if (n == "text") return Preferences::Kind::Text;
    if (n == "list") return Preferences::Kind::TextList;
    return std::nullopt;
}

const QString kOwnerKey = QString::fromLatin1(preference_keys::kAccountOwner);

// A function-local static is destroyed at program exit, which runs the destructor and so writes
// changes still pending.
std::unique_ptr<Preferences> &instanceSlot() {
    static std::unique_ptr<Preferences> p;
    return p;
}

} // namespace

Preferences::Preferences(QString filePath) : _path(std::move(filePath)), _writer(std::make_unique<QThreadPool>()) {
    // One thread keeps the writes in the order they were queued, so the newest snapshot ends up in
    // the file. The pool has to exist before load, which may itself start a write.
    _writer->setMaxThreadCount(1);
    load();
}

Preferences::~Preferences() {
    // The queued call can no longer do this write once the object is gone, so it is made here and
    // then waited for.
    if (_writeScheduled) writeNow();
    _writer->waitForDone();
}

Preferences &Preferences::instance() {
    auto &p = instanceSlot();
    if (!p) {
        // Qt derives this directory from the organization and application names, so those have to
        // be set before the first call.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        p = std::make_unique<Preferences>(dir + QStringLiteral("/preferences.json"));
    }
    return *p;
}

void Preferences::resetInstanceForTests(const QString &filePath) {
    // The new store reads its file before the old one is destroyed. References taken from
    // instance() earlier end with the old store.
    instanceSlot() = std::make_unique<Preferences>(filePath);
}

void Preferences::load() {
    QFile f(_path);
    // A file that cannot be opened, as on a first run, leaves the store empty.
    if (!f.open(QIODevice::ReadOnly)) return;
    const auto doc = parseJson(f.readAll());
    if (!doc || !doc->is_object()) {
        LOG_LINE("Prefs", QStringLiteral("Unreadable preferences file, starting empty"));
        return;
    }
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        const Json &entry = it.value();
        // Each value is an object with its type as the only key, such as "window_width": {"int":
        // 1280}. Entries of another shape are skipped, and the next write leaves them out of the
        // file.
        if (!entry.is_object() || entry.size() != 1) continue;
        const auto kind = kindFromName(entry.begin().key());
        if (!kind) continue;
        const Json &v = entry.begin().value();
        const QString key = fromStd(it.key());
        switch (*kind) {
        case Kind::Bool:
            if (v.is_boolean()) _values.insert(key, {*kind, v.get<bool>()});
            break;
        case Kind::Int:
            if (v.is_number_integer()) _values.insert(key, {*kind, QVariant::fromValue<qint64>(v.get<std::int64_t>())});
            break;
        case Kind::Double:
            if (v.is_number()) _values.insert(key, {*kind, v.get<double>()});
            break;
        case Kind::Text:
            if (v.is_string()) _values.insert(key, {*kind, fromStd(v.get<std::string>())});
            break;
        case Kind::TextList:
            if (v.is_array()) {
                QStringList list;
                bool ok = true;
                for (const Json &e : v) {
                    // One element that is not text rejects the whole list, so a caller never gets
                    // a shortened one.
                    if (!e.is_string()) {
                        ok = false;
                        break;
                    }
                    list.append(fromStd(e.get<std::string>()));
                }
                if (ok) _values.insert(key, {*kind, list});
            }
            break;
        }
    }
    // Runs after the loop because the owner's key has to be loaded before values can be assigned
    // to an account.
    moveValuesOfEarlierVersions();
}

// Earlier versions kept every value under its plain key, whoever was signed
// in: an account's values then belonged to the account that owned the data.
void Preferences::moveValuesOfEarlierVersions() {
    const QString owner = account();
    int moved = 0;
    int dropped = 0;
    // A copy of the keys, since the loop removes and inserts entries in the same container.
    const QStringList stored = _values.keys();
    for (const QString &key : stored) {
        if (preference_keys::isAccountSpace(key) || preference_keys::scopeOf(key) == preference_keys::Scope::device)
            continue;
        const Value v = _values.take(key);
        const QString target = preference_keys::storedKey(key, owner);
        // Without an owner there is no account to give the value to, and a value already in the
        // account's space wins over the plain one. Otherwise, with owner u1, "recent_emojis"
        // becomes "account/u1/recent_emojis".
        if (owner.isEmpty() || _values.contains(target)) {
            ++dropped;
            continue;
        }
        _values.insert(target, v);
        ++moved;
    }
    // After one pass only device keys and account spaces remain, so later loads stop here without
    // writing.
    if (moved == 0 && dropped == 0) return;
    LOG_LINE("Prefs", QStringLiteral("Values of earlier versions: %1 moved to their account, %2 dropped").arg(moved).arg(dropped));
    scheduleWrite();
}

QString Preferences::storedKey(const QString &key) const { return preference_keys::storedKey(key, account()); }

QString Preferences::account() const {
    // Reads the container directly: get would call storedKey, which calls this method again
    // without end. An owner value that is not text counts as no owner.
    auto it = _values.constFind(kOwnerKey);
    return it != _values.constEnd() && it->kind == Kind::Text ? it->value.toString() : QString();
}

// Only the owner's key changes. The previous account's values stay under their own prefix and are
// found again when it returns.
void Preferences::setAccount(const QString &uuid) {
    if (uuid == account()) return;
    if (uuid.isEmpty()) remove(kOwnerKey);
    else setString(kOwnerKey, uuid);
}

std::optional<QVariant> Preferences::get(const QString &key, Kind kind) const {
    auto it = _values.constFind(storedKey(key));
    if (it == _values.constEnd()) return std::nullopt;
    // Kinds are not converted: a value stored with setInt reads as absent through getDouble.
    if (it->kind != kind) {
        LOG_LINE("Prefs", QStringLiteral("Key %1 holds a %2, not a %3").arg(key, QLatin1String(kindName(it->kind)),
                                                                          QLatin1String(kindName(kind))));
        return std::nullopt;
    }
    return it->value;
}

std::optional<bool> Preferences::getBool(const QString &key) const {
    auto v = get(key, Kind::Bool);
    return v ? std::optional<bool>(v->toBool()) : std::nullopt;
}
std::optional<qint64> Preferences::getInt(const QString &key) const {
    auto v = get(key, Kind::Int);
    return v ? std::optional<qint64>(v->toLongLong()) : std::nullopt;
}
std::optional<double> Preferences::getDouble(const QString &key) const {
    auto v = get(key, Kind::Double);
    return v ? std::optional<double>(v->toDouble()) : std::nullopt;
}
std::optional<QString> Preferences::getString(const QString &key) const {
    auto v = get(key, Kind::Text);
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}
std::optional<QStringList> Preferences::getStringList(const QString &key) const {
    auto v = get(key, Kind::TextList);
    return v ? std::optional<QStringList>(v->toStringList()) : std::nullopt;
}

void Preferences::set(const QString &key, Kind kind, QVariant value) {
    // Replaces an earlier value of the key even when that had another kind.
    _values.insert(storedKey(key), {kind, std::move(value)});
    scheduleWrite();
}

void Preferences::setBool(const QString &key, bool value) { set(key, Kind::Bool, value); }
void Preferences::setInt(const QString &key, qint64 value) { set(key, Kind::Int, QVariant::fromValue(value)); }
void Preferences::setDouble(const QString &key, double value) { set(key, Kind::Double, value); }
void Preferences::setString(const QString &key, const QString &value) { set(key, Kind::Text, value); }
void Preferences::setStringList(const QString &key, const QStringList &value) { set(key, Kind::TextList, value); }

bool Preferences::containsKey(const QString &key) const { return _values.contains(storedKey(key)); }

QStringList Preferences::keys() const {
    const QString mine = preference_keys::accountPrefix(account());
    QStringList out;
    for (auto it = _values.constBegin(); it != _values.constEnd(); ++it) {
        const QString &k = it.key();
        // Strips the prefix so that the names can be passed back to the getters. For owner u1,
        // "account/u1/msg_a" gives "msg_a", "theme_mode" stays as it is and "account/u2/msg_a" is
        // left out. The prefix ends in a slash, so u1 does not match u12.
        if (k.startsWith(mine)) out.append(k.mid(mine.size()));
        else if (!preference_keys::isAccountSpace(k)) out.append(k);
    }
    return out;
}

void Preferences::remove(const QString &key) {
    if (_values.remove(storedKey(key))) scheduleWrite();
}

void Preferences::clearForDeletedAccount(const QString &uuid) {
    const QString deleted = preference_keys::accountPrefix(uuid);
    const QString signedOut = preference_keys::accountPrefix(QString());
    for (auto it = _values.begin(); it != _values.end();) {
        const QString &k = it.key();
        // Only the spaces of other accounts survive. Device values go too, among them the owner's
        // key, so the store is without an owner afterwards.
        const bool otherAccount = preference_keys::isAccountSpace(k) && !k.startsWith(deleted) && !k.startsWith(signedOut);
        if (otherAccount) ++it;
        else it = _values.erase(it);
    }
    scheduleWrite();
}

void Preferences::clear() {
    _values.clear();
    scheduleWrite();
}

void Preferences::scheduleWrite() {
    if (_writeScheduled) return;
    _writeScheduled = true;
    // Without an application object there is no event loop to run a queued call, so the write
    // starts at once.
    if (!QCoreApplication::instance()) {
        writeNow();
        return;
    }
    // Several changes in one task make one write.
    std::weak_ptr<int> alive = _alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            // The store may have been destroyed before this runs, or flush may have made the write
            // already; the weak pointer is checked first because the flag lives in the store.
            if (!alive.expired() && _writeScheduled) writeNow();
        },
        Qt::QueuedConnection);
}

void Preferences::writeNow() {
    // Cleared before the snapshot is taken, so a later change schedules a write of its own.
    _writeScheduled = false;
    Json doc = Json::object();
    QStringList sorted = _values.keys();
    sorted.sort();
    for (const QString &key : sorted) {
        const Value &v = _values[key];
        Json entry = Json::object();
        const char *name = kindName(v.kind);
        switch (v.kind) {
        case Kind::Bool: entry[name] = v.value.toBool(); break;
        case Kind::Int: entry[name] = std::int64_t(v.value.toLongLong()); break;
        case Kind::Double: {
            const double d = v.value.toDouble();
            // JSON has no infinity or NaN. The null written instead is not a number to load, so
            // such a key is absent after a restart.
            entry[name] = std::isfinite(d) ? Json(d) : Json(nullptr);
            break;
        }
        case Kind::Text: entry[name] = toStd(v.value.toString()); break;
        case Kind::TextList: {
            Json arr = Json::array();
            for (const QString &s : v.value.toStringList()) arr.push_back(toStd(s));
            entry[name] = std::move(arr);
            break;
        }
        }
        doc[toStd(key)] = std::move(entry);
    }
    const QByteArray bytes = toJsonBytes(doc);
    const QString path = _path;
    // The task captures copies and not the store, so values can change while it runs.
    _writer->start([bytes, path] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        // QSaveFile replaces the target only on commit, so a failure leaves the previous file
        // intact. The values stay in memory, and the next change writes them all again.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            qWarning().noquote() << "[Prefs] Could not write" << path;
            return;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    });
}

void Preferences::flush() {
    // Makes a pending write now instead of waiting for the event loop, then blocks until the
    // worker is idle. A failed write is only logged, not reported to the caller.
    if (_writeScheduled) writeNow();
    _writer->waitForDone();
}

} // namespace lirune
