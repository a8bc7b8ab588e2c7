#pragma once

#include <QString>
#include <QtGlobal>

namespace lirune {

// 64-bit FNV-1a over the UTF-16 code units of the text, each unit fed high
// byte first, read as signed. The key of every stored record.
inline qint64 fastHash(QStringView text) {
    quint64 h = 0xcbf29ce484222325ULL;
    for (QChar ch : text) {
        const quint16 c = ch.unicode();
        h ^= quint64(c >> 8);
        h *= 0x100000001b3ULL;
        h ^= quint64(c & 0xFF);
        h *= 0x100000001b3ULL;
    }
    return qint64(h);
}

inline qint64 recordId(const QString &id) { return fastHash(id); }

// 30-bit one-at-a-time hash of the UTF-16 code units (never 0): the one hash
// behind avatar and sender-name colours and the other per-id spreads.
quint32 textHash30(QStringView text);

// A random (version 4) UUID in its lower-case 36-character form.
QString uuidV4();

// Lower-case hex SHA-1 of the UTF-8 bytes of the text.
QString sha1Hex(const QString &text);
QString sha1Hex(const QByteArray &bytes);

} // namespace lirune
