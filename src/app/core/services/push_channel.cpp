/*
 * Holds the one process-wide PushChannel, constructed on first use.
 */
#include "core/services/push_channel.h"

namespace lirune {

PushChannel &PushChannel::instance() {
    static PushChannel channel;
    return channel;
}

} // namespace lirune
