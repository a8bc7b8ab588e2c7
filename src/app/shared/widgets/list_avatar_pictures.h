#pragma once

#include "core/async/lifetime.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <functional>

namespace lirune {

struct AvatarSpec;

// Avatar pictures for painted lists (no widget per row): the picture of an
// avatar when it is decoded at its size, else a null image while it is
// fetched and decoded, once per address and size; `onReady` runs when a
// picture arrives (the list repaints), with the picture's address for a list
// that repaints only the rows showing it; for a picture decoded already
// (by another view) it runs inside picture() itself, before the null image
// is returned. Loads finishing after the owner died are dropped.
class ListAvatarPictures {
public:
    explicit ListAvatarPictures(std::function<void()> onReady)
        : _onReady([fn = std::move(onReady)](const QString &) {
              if (fn) fn();
          }) {}
    explicit ListAvatarPictures(std::function<void(const QString &url)> onReady) : _onReady(std::move(onReady)) {}
    QImage picture(const AvatarSpec &spec);

private:
    QCoro::Task<void> load(QString url, int px);

    std::function<void(const QString &url)> _onReady;
    QHash<QString, QString> _files; // address → local file
    QSet<QString> _started;         // address + size
    Lifetime _lifetime;
};

} // namespace lirune
