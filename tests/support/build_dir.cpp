#include "build_dir.h"

namespace lirune::test {

QString buildDir() { return QStringLiteral(LIRUNE_BUILD_DIR); }

} // namespace lirune::test
