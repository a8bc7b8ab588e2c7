#pragma once

#include <QString>

namespace lirune {

// Why a step of placing or answering a call failed.
struct CallFailure {
    enum class Kind { timeout, engine, other };
    Kind kind = Kind::other;
    int code = 0;   // the engine's result code (engine)
    QString text;   // what went wrong, for the log and the network check

    static CallFailure timeout(QString text) { return {Kind::timeout, 0, std::move(text)}; }
    static CallFailure engine(int code, QString text = {}) { return {Kind::engine, code, std::move(text)}; }
    static CallFailure other(QString text) { return {Kind::other, 0, std::move(text)}; }
    QString describe() const;
};

// The Chinese text shown for a failure of `action` ("发起通话", "接听").
QString classifyCallError(const CallFailure &failure, const QString &action);

} // namespace lirune
