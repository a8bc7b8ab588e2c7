#pragma once

#include <QString>

namespace lirune {

// What a scanned code asks for: a sign-in of another device ("mirvex://login"
// with its "sid"), a user's card ("mirvex://user/<id>"), or nothing we know.
// The prefixes are matched exactly as written, letter case included.
struct QrPayload {
    enum class Kind { login, user, unrecognised };
    Kind kind = Kind::unrecognised;
    QString value; // the session id or the user id; empty: the code is invalid

    static QrPayload parse(const QString &raw);
};

} // namespace lirune
