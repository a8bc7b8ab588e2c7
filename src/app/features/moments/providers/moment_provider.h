#pragma once

#include "core/di/app_container.h"
#include "features/moments/providers/moment_notifier.h"

#include <QObject>

namespace lirune {

// The one moments feed of the container, built with the shared REST client
// and kept for the container's life; logout resets it.
extern const Provider<MomentNotifier> momentProvider;

// One moment of the feed as its readers see it: the first moment of the id,
// or none; changed() is told only when that moment changes (by Moment
// equality), never for a change elsewhere in the feed.
class MomentById : public QObject {
    Q_OBJECT
public:
    MomentById(std::shared_ptr<MomentNotifier> notifier, QString momentId);
    std::optional<Moment> value() const;
    const QString &momentId() const { return _id; }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<MomentNotifier> _notifier;
    QString _id;
    bool _present = false;
};

// Dropped as soon as its last reader lets go.
extern const Family<MomentById, QString> momentByIdProvider;

// The feed's structure: a hash over its ids in order; changed() is told only
// when moments were added, removed or reordered.
class MomentsStructure : public QObject {
    Q_OBJECT
public:
    explicit MomentsStructure(std::shared_ptr<MomentNotifier> notifier);
    qint64 value() const { return _notifier->structureHash(); }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<MomentNotifier> _notifier;
};

extern const Provider<MomentsStructure> momentsStructureProvider;

} // namespace lirune
