#include "features/chat/widgets/album_bubble/album_local_overrides.h"

namespace lirune {

QHash<QString, QString> kAlbumLocalOverrides;

} // namespace lirune
