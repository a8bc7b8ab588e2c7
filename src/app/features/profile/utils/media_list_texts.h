#pragma once

#include "core/json/timestamp.h"

#include <QString>
#include <QStringList>

namespace lirune {

// The texts of a chat's media lists (lengths and sizes are written as the
// media bubbles write them: formatVoiceDuration, formatFileSize).

// Against `now` in local time: "HH:mm" on the same day, "MM-dd" in the same
// year, else "yyyy-MM-dd".
QString mediaListDate(Timestamp time, Timestamp now);
// Every "https?://" address of a text up to the next white space, in order.
QStringList mediaListUrls(const QString &text);

// The icon of a file by its extension (the text after the last ".", lower case).
enum class MediaFileKind { pdf, document, table, slides, archive, audio, video, picture, generic };
MediaFileKind mediaFileKind(const QString &fileName);

} // namespace lirune
