#pragma once

#include <QSet>
#include <QString>

namespace lirune {

// Marks a file or folder of the application's temporary folder as in use
// (a picture being compressed or uploaded, a voice note being recorded, a
// picker copy of an open page) for as long as the lease lives, so that
// emptying the cache leaves it alone. Leases are taken and dropped on the
// UI thread; a path may be leased more than once.
class TempFileLease {
public:
    TempFileLease() = default;
    explicit TempFileLease(const QString &path);
    ~TempFileLease();
    TempFileLease(TempFileLease &&other) noexcept;
    TempFileLease &operator=(TempFileLease &&other) noexcept;
    TempFileLease(const TempFileLease &) = delete;
    TempFileLease &operator=(const TempFileLease &) = delete;

    QString path() const { return _path; }

    // The leased paths now, absolute and cleaned; a copy for a worker thread.
    static QSet<QString> pathsInUse();

private:
    void release();
    QString _path;
};

} // namespace lirune
