#pragma once

#include "voice_encoder.h"

#include <memory>

namespace lirune::linux_platform {

// A new encoder from the voice encoder module, which is loaded next to
// libApp.so on the first call; none, with the reason in *error, when the
// module cannot be loaded.
std::unique_ptr<voice::VoiceEncoder> loadVoiceEncoder(QString *error);

} // namespace lirune::linux_platform
