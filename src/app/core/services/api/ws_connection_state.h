#pragma once

namespace lirune {

// The state of the WebSocket connection:
// - disconnected: no connection and no reconnect pending (initial state, after
//   a disconnect, after the reconnect attempts are used up);
// - connecting: a connect is in progress;
// - connected: the connection is open and its frames are being read;
// - reconnecting: a back-off timer for the next connect is pending.
enum class WSConnectionState { disconnected, connecting, connected, reconnecting };

inline const char *wsConnectionStateName(WSConnectionState s) {
    switch (s) {
    case WSConnectionState::disconnected: return "disconnected";
    case WSConnectionState::connecting: return "connecting";
    case WSConnectionState::connected: return "connected";
    case WSConnectionState::reconnecting: return "reconnecting";
    }
    return "?";
}

} // namespace lirune
