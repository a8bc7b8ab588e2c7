#pragma once

// Qt's headers first: moc of Qt 6.4 cannot parse <coroutine> when it comes
// before any other standard header.
#include <QString>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/async/shared_future.h"

namespace lirune {

// The outcome of one database call: a value, or the error text that made it
// fail. Database calls never throw to the application; they answer this.
template <typename T>
class DbResult {
public:
    DbResult() : _error(QStringLiteral("Not completed")) {}
    static DbResult success(T value) {
        DbResult r;
        r._value.emplace(std::move(value));
        r._error.clear();
        return r;
    }
    static DbResult failure(QString error) {
        DbResult r;
        r._error = std::move(error);
        return r;
    }

    bool ok() const { return _value.has_value(); }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return _error; }
    const T &value() const { return *_value; }
    T &value() { return *_value; }
    const T *operator->() const { return &*_value; }
    T *operator->() { return &*_value; }

private:
    std::optional<T> _value;
    QString _error;
};

template <>
class DbResult<void> {
public:
    DbResult() : _error(QStringLiteral("Not completed")) {}
    static DbResult success() {
        DbResult r;
        r._ok = true;
        r._error.clear();
        return r;
    }
    static DbResult failure(QString error) {
        DbResult r;
        r._error = std::move(error);
        return r;
    }
    bool ok() const { return _ok; }
    explicit operator bool() const { return _ok; }
    const QString &error() const { return _error; }

private:
    bool _ok = false;
    QString _error;
};

// What a database call hands back: `co_await` it on the GUI thread (or attach
// then()) to get its DbResult once the engine thread has done the work.
template <typename T>
using DbFuture = SharedFuture<DbResult<T>>;

// Raised by a step that runs on the engine thread; the engine catches it,
// rolls the transaction back and answers the call with its text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message) : std::runtime_error(message.toStdString()), _message(message) {}
    const QString &message() const { return _message; }

private:
    QString _message;
};

// A future that is already answered (used where no engine work is needed).
template <typename T>
DbFuture<T> readyDbFuture(DbResult<T> result) {
    Completer<DbResult<T>> c;
    c.complete(std::move(result));
    return c.future();
}

} // namespace lirune
