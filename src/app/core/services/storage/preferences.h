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
    QStringList keys() const;
    void remove(const QString &key);
    void clear();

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
    void scheduleWrite();
    void writeNow();

    QString _path;
    QHash<QString, Value> _values;
    bool _writeScheduled = false;
    std::unique_ptr<QThreadPool> _writer;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace lirune
