#include "build_dir.h"

namespace lirune::test {

QString buildDir() { return QStringLiteral(LIRUNE_BUILD_DIR); }
QString sourceDir() { return QStringLiteral(LIRUNE_SOURCE_DIR); }

} // namespace lirune::test
