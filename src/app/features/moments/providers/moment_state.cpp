#include "features/moments/providers/moment_state.h"

#include "core/utils/hash.h"

namespace lirune {

MomentState MomentState::copyWith(const MomentStateChanges &c) const {
    MomentState s;
    s.moments = c.moments ? *c.moments : moments;
    s.hotTopics = c.hotTopics ? *c.hotTopics : hotTopics;
    s.isLoading = c.isLoading.value_or(isLoading);
    s.isLoadingMore = c.isLoadingMore.value_or(isLoadingMore);
    s.error = c.error;
    s.hasMore = c.hasMore.value_or(hasMore);
    s.isInitialized = c.isInitialized.value_or(isInitialized);
    s.unreadCount = c.unreadCount.value_or(unreadCount);
    return s;
}

const Moment *MomentState::find(const QString &id) const {
    for (const Moment &m : moments)
        if (m.id == id) return &m;
    return nullptr;
}

const MomentState &MomentState::initial() {
    static const MomentState state;
    return state;
}

qint64 momentsStructureHash(const QList<Moment> &moments) {
    // FNV-1a over the ids, each followed by a separator unit.
    quint64 h = 0xcbf29ce484222325ULL;
    for (const Moment &m : moments) {
        h ^= quint64(fastHash(m.id));
        h *= 0x100000001b3ULL;
        h ^= 0x1F;
        h *= 0x100000001b3ULL;
    }
    h ^= quint64(moments.size());
    return qint64(h);
}

} // namespace lirune
