#pragma once

#include <QHash>
#include <QString>

namespace lirune {

// Uploaded album media and thumbnail URLs mapped to the local files they were
// uploaded from, so the sender's own album keeps showing local files. Filled
// by album sends, read by the album bubble and its preview; never cleared.
extern QHash<QString, QString> kAlbumLocalOverrides;

} // namespace lirune
