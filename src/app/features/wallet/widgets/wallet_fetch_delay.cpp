/*
 * Jenkins one-at-a-time hash over the id's UTF-16 units, with wrapping 32-bit sums, mapped to 200
 * to 999 ms.
 */
#include "features/wallet/widgets/wallet_fetch_delay.h"

namespace lirune {

qint64 walletFetchDelayMs(QStringView id) {
    quint32 h = 0;
    for (const QChar c : id) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= 0x3FFFFFFFu;
    if (h == 0) h = 1;
    return 200 + qint64(h % 800);
}

} // namespace lirune
