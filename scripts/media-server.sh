#!/usr/bin/env bash
# Starts the media server of calls (Janus with its VideoRoom plug-in) on
# loopback only:
#   scripts/media-server.sh <dir> <ws_port> <admin_ws_port> <rtp_min> <rtp_max>
# Its whole configuration is written into <dir>; nothing of /etc/janus is read.
# Clients connect to ws://127.0.0.1:<ws_port> (subprotocol janus-protocol),
# the backend administers it through ws://127.0.0.1:<admin_ws_port>
# (janus-admin-protocol). Every request needs a token the backend added
# through the Admin API. The Admin API secret and the VideoRoom's admin key
# are new at every start, in <dir>/secrets.json (mode 0600):
#   {"admin_secret": "...", "room_admin_key": "..."}
# The server gathers ICE candidates on 127.0.0.1 alone: it runs with the
# loopback interface filter (LIRUNE_LOOPBACK_IFADDRS, by default the one in
# build/lib/lirune), since it never gathers on an interface flagged as
# loopback. The script ends by becoming the server: stop it by its process id.
set -euo pipefail
umask 077

usage() {
  echo "usage: $0 <dir> <ws_port> <admin_ws_port> <rtp_min> <rtp_max>" >&2
  exit 2
}
[ $# -eq 5 ] || usage
DIR=$1 WS_PORT=$2 ADMIN_PORT=$3 RTP_MIN=$4 RTP_MAX=$5
for n in "$WS_PORT" "$ADMIN_PORT" "$RTP_MIN" "$RTP_MAX"; do
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1024 ] && [ "$n" -le 65535 ] || usage
done
[ "$RTP_MIN" -le "$RTP_MAX" ] || usage

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SHIM="${LIRUNE_LOOPBACK_IFADDRS:-$ROOT/build/lib/lirune/liblirune-loopback-ifaddrs.so}"
if [ ! -f "$SHIM" ]; then
  echo "media-server: the loopback interface filter $SHIM is missing (build target lirune-loopback-ifaddrs)" >&2
  exit 1
fi
JANUS=$(command -v janus || true)
if [ -z "$JANUS" ]; then
  echo "media-server: janus is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
LIB=""
for d in /usr/lib/*/janus /usr/lib/janus; do
  if [ -f "$d/plugins/libjanus_videoroom.so" ] && [ -f "$d/transports/libjanus_websockets.so" ]; then LIB=$d; break; fi
done
if [ -z "$LIB" ]; then
  echo "media-server: no Janus plug-in folder with the VideoRoom plug-in and the WebSockets transport" >&2
  exit 1
fi

mkdir -p "$DIR"
DIR=$(cd "$DIR" && pwd)
chmod 700 "$DIR"

# Every module of a folder but the one kept, as Janus's "disable" list.
others() {
  local keep=$1 folder=$2 f names=()
  for f in "$folder"/*.so; do
    [ -e "$f" ] || continue
    f=$(basename "$f")
    [ "$f" = "$keep" ] || names+=("$f")
  done
  (IFS=,; printf '%s' "${names[*]}")
}

secret() { od -An -N24 -tx1 /dev/urandom | tr -d ' \n'; }
ADMIN_SECRET=$(secret)
ROOM_ADMIN_KEY=$(secret)

# Written to a new file, then renamed: a reader never sees half of it.
write() {
  local file=$1
  cat >"$file.new"
  chmod 600 "$file.new"
  mv -f "$file.new" "$file"
}

write "$DIR/secrets.json" <<EOF
{"admin_secret": "$ADMIN_SECRET", "room_admin_key": "$ROOM_ADMIN_KEY"}
EOF

write "$DIR/janus.jcfg" <<EOF
general: {
	configs_folder = "$DIR"
	plugins_folder = "$LIB/plugins"
	transports_folder = "$LIB/transports"
	events_folder = "$LIB/events"
	loggers_folder = "$LIB/loggers"
	log_to_stdout = true
	debug_level = 4
	debug_colors = false
	server_name = "lirune-media"
	interface = "127.0.0.1"
	session_timeout = 60
	hide_dependencies = true
	token_auth = true
	admin_secret = "$ADMIN_SECRET"
}
certificates: {
}
media: {
	ipv6 = false
	rtp_port_range = "$RTP_MIN-$RTP_MAX"
	no_media_timer = 1
}
nat: {
	nice_debug = false
	ignore_mdns = true
}
plugins: {
	disable = "$(others libjanus_videoroom.so "$LIB/plugins")"
}
transports: {
	disable = "$(others libjanus_websockets.so "$LIB/transports")"
}
loggers: {
	disable = "$(others - "$LIB/loggers")"
}
events: {
	broadcast = false
	disable = "$(others - "$LIB/events")"
}
EOF

write "$DIR/janus.transport.websockets.jcfg" <<EOF
general: {
	json = "compact"
	ws = true
	ws_port = $WS_PORT
	ws_ip = "127.0.0.1"
	ws_acl = "127."
	wss = false
	ws_logging = "err,warn"
}
admin: {
	admin_ws = true
	admin_ws_port = $ADMIN_PORT
	admin_ws_ip = "127.0.0.1"
	admin_ws_acl = "127."
	admin_wss = false
}
EOF

# Rooms are made per call through the API (with the admin key), none here.
write "$DIR/janus.plugin.videoroom.jcfg" <<EOF
general: {
	admin_key = "$ROOM_ADMIN_KEY"
	lock_rtp_forward = true
	string_ids = true
}
EOF

echo "media-server: ws://127.0.0.1:$WS_PORT, admin ws://127.0.0.1:$ADMIN_PORT, RTP $RTP_MIN-$RTP_MAX, configuration in $DIR"
export LD_PRELOAD="$SHIM${LD_PRELOAD:+:$LD_PRELOAD}"
exec "$JANUS" --configs-folder="$DIR" --config="$DIR/janus.jcfg" --disable-colors
