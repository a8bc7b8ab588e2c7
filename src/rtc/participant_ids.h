#pragma once

#include <QHash>
#include <QString>

namespace lirune::rtc {

// The uid of each participant of a room (the media server names them with
// text ids): positive, stable, and the same in every engine of the room, so
// that both sides of a call name a participant alike. An id that is itself a
// positive number (a uid chosen at join) is its uid; any other gets a hash.
class ParticipantIds {
public:
    int uidOf(const QString &id);
    void clear() { _uids.clear(); }

private:
    QHash<QString, int> _uids;
};

} // namespace lirune::rtc
