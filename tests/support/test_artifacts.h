#pragma once

#include <QString>

class QWidget;

namespace lirune::test {

// Where tests leave pictures for a person to look at: LIRUNE_TEST_ARTIFACTS
// (set by scripts/test.sh) or <build>/test-artifacts; created on demand.
QString artifactPath(const QString &name, const QString &suffix = QStringLiteral(".png"));
// Saves what the widget shows as <name>.png there; the file path, or an
// empty text when it could not be written.
QString saveGrab(QWidget *widget, const QString &name);

} // namespace lirune::test
