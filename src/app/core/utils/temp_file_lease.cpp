/*
 * Counts leases per path in one map for the whole process, keyed by the absolute, cleaned path so
 * that different spellings of a path meet in one entry. The map has no lock, so leases must stay
 * on one thread.
 */
#include "core/utils/temp_file_lease.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace lirune {

namespace {
QHash<QString, int> &leases() {
    static QHash<QString, int> counts;
    return counts;
}
QString leaseKey(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }
} // namespace

TempFileLease::TempFileLease(const QString &path) : _path(path.isEmpty() ? QString() : leaseKey(path)) {
    if (!_path.isEmpty()) ++leases()[_path];
}

TempFileLease::~TempFileLease() { release(); }

TempFileLease::TempFileLease(TempFileLease &&other) noexcept : _path(std::exchange(other._path, QString())) {}

TempFileLease &TempFileLease::operator=(TempFileLease &&other) noexcept {
    if (this != &other) {
        release();
        _path = std::exchange(other._path, QString());
    }
    return *this;
}

void TempFileLease::release() {
    if (_path.isEmpty()) return;
    auto it = leases().find(_path);
    // With two leases on a path the first release leaves 1 and the second erases the key.
    // pathsInUse() relies on this, as it reads the keys without looking at the counts.
    if (it != leases().end() && --*it <= 0) leases().erase(it);
    _path.clear();
}

QSet<QString> TempFileLease::pathsInUse() {
    QSet<QString> paths;
    for (auto it = leases().cbegin(); it != leases().cend(); ++it) paths.insert(it.key());
    return paths;
}

} // namespace lirune
