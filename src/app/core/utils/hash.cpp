#include "core/utils/hash.h"

#include <QCryptographicHash>
#include <QUuid>

namespace lirune {

QString uuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString sha1Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString sha1Hex(const QString &text) { return sha1Hex(text.toUtf8()); }

quint32 textHash30(QStringView text) {
    quint32 h = 0;
    for (QChar ch : text) {
        h += ch.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

} // namespace lirune
