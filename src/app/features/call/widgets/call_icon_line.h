#pragma once

#include "features/call/widgets/call_icons.h"

#include <QString>

class QWidget;

namespace lirune {

// A call icon in faint white with a line of text beside it (no text: the
// icon alone), as the call views show a camera that is off or a peer
// still awaited.
QWidget *callIconLine(CallIcon icon, const QString &text, int iconSize, QWidget *parent);

} // namespace lirune
