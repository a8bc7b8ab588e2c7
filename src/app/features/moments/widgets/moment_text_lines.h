#pragma once

#include <QFont>
#include <QStringList>

namespace lirune {

// Plain text broken into the lines it takes at a width (line breaks kept),
// at most maxLines (0: all); when more would follow, the last line shown
// ends with an ellipsis.
QStringList momentTextLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace lirune
