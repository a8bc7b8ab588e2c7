#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace lirune {

// A picture the user picked, re-encoded as JPEG at `quality` (0–100) and, when
// maxSide > 0, scaled down to fit maxSide × maxSide (never up). Its EXIF
// orientation is applied and transparency is laid over white. Empty when the
// file cannot be read as a picture or not be encoded.
QByteArray reencodePickedImage(const QString &path, int maxSide, int quality);

// The same, done off the event loop and written to a new file of the
// application's temporary folder (prefix + time + ".jpg"); its path, or
// empty when nothing could be written.
QCoro::Task<QString> reencodePickedImageToFile(QString path, int maxSide, int quality, QString prefix);

} // namespace lirune
