#pragma once

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

namespace lirune {

// Network pictures for painted views (feed cards, post media): the file from
// the network image cache, decoded off the UI thread at display size (see
// decodeSizeFor; never larger than the file), then kept in
// the bounded memory image cache. A view asks cached() when it paints and
// load() for what is missing, repainting when the load answers.
class NetworkImages {
public:
    // The decoded picture when it is in memory; a null image otherwise.
    static QImage cached(const QString &url, QSize px);
    // The picture, downloaded and decoded when needed; a null image when it
    // cannot be had (remembered for the run: see failed()). Loads of the same
    // URL and size share one decode.
    static QCoro::Task<QImage> load(QString url, QSize px);
    // Whether a load of this picture failed in this run.
    static bool failed(const QString &url, QSize px);
    // The same by a key made once (views that ask on every frame keep it).
    static QString keyOf(const QString &url, QSize px);
    static QImage cachedByKey(const QString &key);
    static bool failedByKey(const QString &key);
    // Forgets the failures (tests, and a new sign-in).
    static void clearFailures();

    // The size a picture of `source` size is decoded at to cover `px` (a
    // zero height: at most px.width() wide), keeping its aspect.
    static QSize decodeSizeFor(QSize source, QSize px);
};

} // namespace lirune
