#pragma once

#include <QString>

namespace lirune::test {

// The build tree the tests were built in (executables, modules, artifacts).
// Kept out of the test programs' own compile flags so that a second checkout
// of the same sources compiles them to the same objects.
QString buildDir();
// The source tree they were built from (scripts the tests run).
QString sourceDir();

} // namespace lirune::test
