/*
 * Maps text ids to positive ints and remembers each result, so an id keeps its uid until the table
 * is cleared. "42" gives 42 if free; "0" and "abc" are hashed.
 */
#include "participant_ids.h"

#include <limits>

namespace lirune::rtc {

int ParticipantIds::uidOf(const QString &id) {
    if (const auto it = _uids.constFind(id); it != _uids.constEnd()) return *it;
    bool numeric = false;
    const qint64 asNumber = id.toLongLong(&numeric);
    quint32 uid = 0;
    if (numeric && asNumber > 0 && asNumber <= std::numeric_limits<int>::max()) {
        uid = quint32(asNumber);
    } else {
        quint32 h = 2166136261u; // FNV-1a
        for (const QChar c : id) {
            h ^= c.unicode();
            h *= 16777619u;
        }
        uid = h & 0x7fffffffu;
    }
    // Collisions step upwards; past 2147483647 the mask gives 0, which is skipped for 1.
    const QList<int> taken = _uids.values();
    while (uid == 0 || taken.contains(int(uid))) uid = (uid + 1) & 0x7fffffffu;
    _uids.insert(id, int(uid));
    return int(uid);
}

} // namespace lirune::rtc
