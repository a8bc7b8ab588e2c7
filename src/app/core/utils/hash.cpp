#include "core/utils/hash.h"

#include <QCryptographicHash>
#include <QUuid>

namespace lirune {

QString uuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString sha1Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QString sha1Hex(const QString &text) { return sha1Hex(text.toUtf8()); }

} // namespace lirune
