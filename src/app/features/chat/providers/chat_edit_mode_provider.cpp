/*
 * Defines the provider that builds the chat list's multi-select flag, which starts off.
 */
#include "features/chat/providers/chat_edit_mode_provider.h"

namespace lirune {

const Provider<ChatEditMode> chatEditModeProvider{"chatEditModeProvider",
                                                  [](AppContainer &) { return makeQObject<ChatEditMode>(); }};

} // namespace lirune
