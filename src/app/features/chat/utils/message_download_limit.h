#pragma once

#include "core/services/file_cache/file_download.h"

#include <QCoroTask>
#include <QtGlobal>

namespace lirune::message_download_limit {

// How large a message's file or video may be when it is downloaded: as large
// as the server lets a file be sent (its max_file_size, in MB), never below
// the size any download may have, and never above a fixed ceiling that no
// setting of the server can lift.
inline constexpr qint64 kFloorBytes = kMaxDownloadBytes;
inline constexpr qint64 kCeilingBytes = 2LL * 1024 * 1024 * 1024;

qint64 forMaxFileSize(qint64 maxFileSizeMb);

// The limit from the running application's system settings; the floor when
// there is no application (or its settings never came).
QCoro::Task<qint64> current();

} // namespace lirune::message_download_limit
