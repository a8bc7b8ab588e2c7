#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

namespace lirune {

// Reads a picture file at most `width` pixels wide (never enlarged), turned
// as its orientation says, premultiplied; a null image when it cannot be
// read. Any thread.
QImage readPictureFile(const QString &file, int width);

// A copy of `image` in pages of its own, given back to the system the moment
// its last copy goes. Held in the heap instead, the pictures a long scroll
// decodes and lets go one after another leave holes that the allocator keeps:
// the process grows by far more than the pictures cached. Any thread.
QImage inOwnPages(const QImage &image);

// The memory cache's key of the picture decodePicture() makes.
QString pictureCacheKey(const QString &file, int width);

// readPictureFile off the UI thread, kept in the decoded pictures' memory
// cache by file and width.
QCoro::Task<QImage> decodePicture(QString file, int width);

} // namespace lirune
