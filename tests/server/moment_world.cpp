/*
 * Keeps moments in a map ordered by id and decides who sees which. The feed passes each moment
 * through the viewer's hidden and blocked sets and then visibleTo, which asks the Store about
 * contacts and users.
 */
#include "server/moment_world.h"

#include "server/domain.h"

#include <algorithm>

namespace lirune::testserver {

bool MomentRecord::likedBy(qint64 userId) const {
    return std::any_of(likes.begin(), likes.end(), [&](const MomentLike &l) { return l.userId == userId; });
}

const MomentComment *MomentRecord::comment(qint64 commentId) const {
    for (const MomentComment &c : comments)
        if (c.id == commentId) return &c;
    // A found pointer leads into the vector, so adding or removing comments can invalidate it.
    return nullptr;
}

MomentRecord &MomentWorld::add(qint64 authorId, MomentSpec spec, qint64 nowUs) {
    MomentRecord m;
    m.id = _nextId++;
    m.authorId = authorId;
    if (!spec.createdAtUs) spec.createdAtUs = nowUs;
    m.spec = std::move(spec);
    // Map nodes do not move, so this reference and the pointers from find and feedOf hold until
    // that moment is removed.
    return _moments.emplace(m.id, std::move(m)).first->second;
}

MomentRecord *MomentWorld::find(const QString &id) {
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    // The whole text must be a number: "70001x" finds nothing.
    if (!ok) return nullptr;
    auto it = _moments.find(n);
    return it == _moments.end() ? nullptr : &it->second;
}

bool MomentWorld::remove(qint64 id) { return _moments.erase(id) > 0; }

bool MomentWorld::visibleTo(const MomentRecord &m, qint64 viewerId, Store &store) const {
    if (m.authorId == viewerId) return true;
    switch (m.spec.visibility) {
    case 2: return store.isContact(m.authorId, viewerId);
    case 3: {
        const User *viewer = store.user(viewerId);
        for (const QString &id : m.spec.selectedContacts)
            if (viewer && (id == QString::number(viewer->id) || id == viewer->uuid)) return true;
        return false;
    }
    case 4: return false;
    // Applies to 1 and to any value not listed above.
    default: return true;
    }
}

std::vector<MomentRecord *> MomentWorld::feedOf(qint64 viewerId, Store &store) {
    std::vector<MomentRecord *> out;
    const QSet<qint64> hidden = _hidden.value(viewerId);
    const QSet<qint64> blocked = _blocked.value(viewerId);
    for (auto &[id, m] : _moments) {
        if (hidden.contains(id) || blocked.contains(m.authorId) || !visibleTo(m, viewerId, store)) continue;
        out.push_back(&m);
    }
    std::stable_sort(out.begin(), out.end(), [](const MomentRecord *a, const MomentRecord *b) {
        if (a->spec.createdAtUs != b->spec.createdAtUs) return a->spec.createdAtUs > b->spec.createdAtUs;
        // Equal times fall back to the larger id, so the moment added later comes first.
        return a->id > b->id;
    });
    return out;
}

} // namespace lirune::testserver
