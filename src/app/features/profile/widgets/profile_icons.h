#pragma once

#include "features/profile/widgets/profile_cell.h"
#include "shared/widgets/line_icons.h"

namespace lirune {

// Glyphs of the profile pages, drawn on the 24 × 24 grid of the line icons.
ProfileIconPainter profileIcon(LineIcon icon);
ProfileIconPainter profileBellOffIcon();
ProfileIconPainter profileLinkIcon();
ProfileIconPainter profileFileIcon();
ProfileIconPainter profileMicIcon();
ProfileIconPainter profileCopyIcon();
ProfileIconPainter profileEnvelopeIcon();
ProfileIconPainter profileWarningIcon();
ProfileIconPainter profileDangerIcon();
ProfileIconPainter profilePersonOffIcon();
ProfileIconPainter profileCopyrightIcon();

} // namespace lirune
