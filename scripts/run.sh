#!/usr/bin/env bash
# Installs what is missing, builds, starts the local test backend with demo
# accounts and chats and the media server of its calls, and starts Lirune
# against them. Closing Lirune stops both. Lirune's configuration, data and
# cache for this run live under build/run-data, so your own ~/.config,
# ~/.local/share and ~/.cache stay untouched.
set -euo pipefail
cd "$(dirname "$0")/.."

# Lirune is a desktop program: it needs an X11 or Wayland session to show its window.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  echo "Run this from a terminal inside your desktop (or start one, e.g. 'Xvfb :1 &' and DISPLAY=:1)." >&2
  exit 1
fi

scripts/install-deps.sh
# Only what a run needs: the program, its library and video module, the test
# backend and the media server's loopback filter.
BUILD_TARGETS="Lirune App LiruneVideo lirune-test-server lirune-loopback-ifaddrs" scripts/build.sh build

HOST=127.0.0.1
PORT="${LIRUNE_PORT:-8443}"
RUN_DIR="$PWD/build/run-data"
SERVER_DIR="$RUN_DIR/server"
LOG="$RUN_DIR/server.log"
mkdir -p "$SERVER_DIR"
chmod 700 "$RUN_DIR"

export XDG_CONFIG_HOME="$RUN_DIR/config" XDG_DATA_HOME="$RUN_DIR/data" XDG_CACHE_HOME="$RUN_DIR/cache"
mkdir -p "$XDG_CONFIG_HOME/Lirune" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

# The media server of calls (Janus), on 127.0.0.1 only, configured under
# $MEDIA_DIR with secrets made at every start.
MEDIA_PORT="${LIRUNE_MEDIA_PORT:-8188}"
MEDIA_ADMIN_PORT="${LIRUNE_MEDIA_ADMIN_PORT:-7188}"
MEDIA_RTP_PORTS="${LIRUNE_MEDIA_RTP_PORTS:-40000-40049}"
MEDIA_DIR="$RUN_DIR/media"
MEDIA_LOG="$RUN_DIR/media-server.log"
SERVER_PID="" MEDIA_PID=""
stop_servers() {
  for pid in $SERVER_PID $MEDIA_PID; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_servers EXIT
trap 'exit 130' INT TERM

scripts/media-server.sh "$MEDIA_DIR" "$MEDIA_PORT" "$MEDIA_ADMIN_PORT" "${MEDIA_RTP_PORTS%-*}" "${MEDIA_RTP_PORTS#*-}" >"$MEDIA_LOG" 2>&1 &
MEDIA_PID=$!
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 1 150); do
  answers "$MEDIA_PORT" && answers "$MEDIA_ADMIN_PORT" && break
  if ! kill -0 "$MEDIA_PID" 2>/dev/null; then
    echo "The media server did not start:" >&2
    tail -n 20 "$MEDIA_LOG" >&2
    echo "Are ports $MEDIA_PORT and $MEDIA_ADMIN_PORT taken? Choose others with LIRUNE_MEDIA_PORT and LIRUNE_MEDIA_ADMIN_PORT." >&2
    exit 1
  fi
  sleep 0.1
done
if ! answers "$MEDIA_PORT" || ! answers "$MEDIA_ADMIN_PORT"; then
  echo "The media server did not come up within 15 s; see $MEDIA_LOG" >&2
  exit 1
fi

# The backend makes a fresh CA and server certificate (openssl) in $SERVER_DIR
# at every start; seeded passwords are new at every start too.
build/bin/lirune-test-server --port "$PORT" --data "$SERVER_DIR" --seed \
  --media-server "ws://127.0.0.1:$MEDIA_PORT" --media-admin "ws://127.0.0.1:$MEDIA_ADMIN_PORT" \
  --media-secrets "$MEDIA_DIR/secrets.json" >"$LOG" 2>&1 &
SERVER_PID=$!

for _ in $(seq 1 150); do
  grep -q '^listening ' "$LOG" && break
  if ! kill -0 "$SERVER_PID" 2>/dev/null; then
    echo "lirune-test-server did not start:" >&2
    cat "$LOG" >&2
    if grep -q "already in use" "$LOG"; then
      echo "Port $PORT is taken (another run of Lirune?). Choose another port with LIRUNE_PORT, e.g. LIRUNE_PORT=8444 scripts/run.sh" >&2
    fi
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^listening ' "$LOG"; then
  echo "lirune-test-server did not come up within 15 s; see $LOG" >&2
  exit 1
fi

json_escape() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'; }
printf '{\n  "api_host": "%s",\n  "api_ca_file": "%s"\n}\n' \
  "$(json_escape "$HOST:$PORT")" "$(json_escape "$SERVER_DIR/ca.pem")" >"$XDG_CONFIG_HOME/Lirune/config.json"

APP_LOG="$RUN_DIR/lirune.log"
echo "Local test backend: https://$HOST:$PORT (log: $LOG)"
echo "Media server of calls: ws://127.0.0.1:$MEDIA_PORT (log: $MEDIA_LOG)"
echo "Lirune's log: $APP_LOG"
echo "Demo accounts for this run:"
awk '$1 == "seed-user" { name = $4; for (i = 5; i <= NF; i++) name = name " " $i;
      printf "  user name: %-8s  password: %s  (%s)\n", $2, $3, name }' "$LOG"
echo "QR sign-in: click the QR code on the sign-in page, then run: scripts/qr-confirm.sh <user name> <password>"

# Every line goes to the log file; warnings and errors also reach the terminal.
export QT_MESSAGE_PATTERN="%{if-warning}warning: %{endif}%{if-critical}error: %{endif}%{if-fatal}fatal: %{endif}%{message}"
build/bin/Lirune "$@" 2> >(tee "$APP_LOG" | grep --line-buffered -E '^(warning|error|fatal): ' >&2)
