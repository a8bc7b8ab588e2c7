#pragma once

#include "core/utils/temp_file_lease.h"

#include <QString>
#include <utility>

namespace lirune {

// A file of the application's temporary folder that its holder owns: deleted
// when the holder lets it go (destroyed, or given another file). Moves hand
// the file on; a path outside the folder is never deleted. While held it is
// in use: emptying the cache leaves it alone.
class AppTemporaryFile {
public:
    AppTemporaryFile() = default;
    explicit AppTemporaryFile(QString path) : _path(std::move(path)), _lease(_path) {}
    AppTemporaryFile(AppTemporaryFile &&other) noexcept
        : _path(std::exchange(other._path, QString())), _lease(std::move(other._lease)) {}
    AppTemporaryFile &operator=(AppTemporaryFile &&other) noexcept;
    AppTemporaryFile(const AppTemporaryFile &) = delete;
    AppTemporaryFile &operator=(const AppTemporaryFile &) = delete;
    ~AppTemporaryFile() { reset(); }

    const QString &path() const { return _path; }
    bool isNull() const { return _path.isEmpty(); }
    // Deletes the file now.
    void reset();

private:
    QString _path;
    TempFileLease _lease;
};

} // namespace lirune
