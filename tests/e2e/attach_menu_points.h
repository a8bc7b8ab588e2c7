#pragma once

// Where the composer's attachment menu is in a 1200 × 800 window.
#include "features/chat/widgets/attachments/desktop_attach_menu.h"
#include "two_client_rig.h"

namespace lirune::test::e2e {

// The composer's attach button: the first button of the input bar, whose
// frame lies 12 px inside the content area and 10 px above the window's
// bottom.
inline const QRect kAttachButton(kContentLeft + 12 + 1, 800 - 10 - 1 - 46, 44, 46);

// The middle of entry `index` of the menu the attach button opens in a
// window of size `window`, when it lists `entries` entries (four in a
// private chat).
inline QPoint attachMenuEntry(const QSize &window, int index, int entries) {
    const QRect card = DesktopAttachMenu::cardRect(kAttachButton, window, entries);
    return card.topLeft() + QPoint(DesktopAttachMenu::kWidth / 2, DesktopAttachMenu::kPadding +
                                                                      index * DesktopAttachMenu::kRowHeight +
                                                                      DesktopAttachMenu::kRowHeight / 2);
}

} // namespace lirune::test::e2e
