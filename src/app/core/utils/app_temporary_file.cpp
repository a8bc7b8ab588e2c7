#include "core/utils/app_temporary_file.h"

#include "core/utils/app_temp_dir.h"

namespace lirune {

AppTemporaryFile &AppTemporaryFile::operator=(AppTemporaryFile &&other) noexcept {
    if (this != &other) {
        reset();
        _path = std::exchange(other._path, QString());
    }
    return *this;
}

void AppTemporaryFile::reset() {
    if (!_path.isEmpty()) removeAppTemporaryFile(std::exchange(_path, QString()));
}

} // namespace lirune
