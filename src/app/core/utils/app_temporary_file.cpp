#include "core/utils/app_temporary_file.h"

#include "core/utils/app_temp_dir.h"

namespace lirune {

AppTemporaryFile &AppTemporaryFile::operator=(AppTemporaryFile &&other) noexcept {
    if (this != &other) {
        reset();
        _path = std::exchange(other._path, QString());
        _lease = std::move(other._lease);
    }
    return *this;
}

void AppTemporaryFile::reset() {
    _lease = TempFileLease();
    if (!_path.isEmpty()) removeAppTemporaryFile(std::exchange(_path, QString()));
}

} // namespace lirune
