#pragma once

#include "features/moments/providers/moment.h"

#include <QList>
#include <optional>

namespace lirune {

// What MomentState::copyWith replaces. `error` is not kept: a copy takes
// exactly the error given here, so any change without one clears it.
struct MomentStateChanges {
    std::optional<QList<Moment>> moments;
    std::optional<QList<Topic>> hotTopics;
    std::optional<bool> isLoading;
    std::optional<bool> isLoadingMore;
    std::optional<QString> error;
    std::optional<bool> hasMore;
    std::optional<bool> isInitialized;
    std::optional<qint64> unreadCount;
};

// The published moments feed. Immutable; the notifier replaces it as a whole.
struct MomentState {
    QList<Moment> moments;         // server order, page after page
    QList<Topic> hotTopics;
    bool isLoading = false;        // a first-page load runs
    bool isLoadingMore = false;    // a next-page load runs
    std::optional<QString> error;  // text of the last failed first-page load
    bool hasMore = true;           // the last page received was full
    bool isInitialized = false;    // a first-page load has ended
    qint64 unreadCount = 0;        // moment pushes since the count was cleared

    MomentState copyWith(const MomentStateChanges &changes) const;
    // The first moment of that id, or nullptr. Valid while the state lives.
    const Moment *find(const QString &id) const;

    static const MomentState &initial();
};

// The structure of a feed: a hash over its ids in order. Changes only when
// moments are added, removed or reordered.
qint64 momentsStructureHash(const QList<Moment> &moments);

} // namespace lirune
