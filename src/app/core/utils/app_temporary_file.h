#pragma once

#include <QString>
#include <utility>

namespace lirune {

// A file of the application's temporary folder that its holder owns: deleted
// when the holder lets it go (destroyed, or given another file). Moves hand
// the file on; a path outside the folder is never deleted.
class AppTemporaryFile {
public:
    AppTemporaryFile() = default;
    explicit AppTemporaryFile(QString path) : _path(std::move(path)) {}
    AppTemporaryFile(AppTemporaryFile &&other) noexcept : _path(std::exchange(other._path, QString())) {}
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
};

} // namespace lirune
