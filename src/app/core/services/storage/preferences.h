#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class QThreadPool;

namespace lirune {

// The typed key-value store of user preferences: one key per value, each
// value of one kind (bool, int64, double, text, list of texts). Kept in one
// JSON file, rewritten atomically off the event loop after each change.
// Reading a key with another kind than it holds gives nothing (and logs).
//
// Keys of an account (preference_keys.h) are kept apart per account: callers
// use the plain key and read and write the values of the account that
// account() names; the device's keys are shared. Values of an account that
// earlier versions kept under the plain key go to the account that owned the
// data when the file is opened, or are dropped when nobody did.
class Preferences {
public:
    enum class Kind { Bool, Int, Double, Text, TextList };

    explicit Preferences(QString filePath);
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // The application's store, <AppDataLocation>/preferences.json.
    static Preferences &instance();
    // Tests point the process-wide store at a fresh file.
    static void resetInstanceForTests(const QString &filePath);

    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setStringList(const QString &key, const QStringList &value);

    bool containsKey(const QString &key) const;
    // The keys that can be read now: the device's and the current account's.
    QStringList keys() const;
    void remove(const QString &key);
    // Empties the whole store, every account's values included.
    void clear();

    // The account (uuid) whose values are read and written; empty when
    // nobody's. Kept in the store, so it holds across restarts.
    QString account() const;
    void setAccount(const QString &uuid);
    // What a deleted account leaves: every device value, the values kept
    // while signed out and that account's values go; other accounts' stay.
    void clearForDeletedAccount(const QString &uuid);

    // Waits until every change so far is on disk.
    void flush();
    QString filePath() const { return _path; }

private:
    struct Value {
        Kind kind;
        QVariant value;
    };
    std::optional<QVariant> get(const QString &key, Kind kind) const;
    void set(const QString &key, Kind kind, QVariant value);
    void load();
    void moveValuesOfEarlierVersions();
    QString storedKey(const QString &key) const;
    void scheduleWrite();
    void writeNow();

    QString _path;
    QHash<QString, Value> _values;
    bool _writeScheduled = false;
    std::unique_ptr<QThreadPool> _writer;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace lirune
