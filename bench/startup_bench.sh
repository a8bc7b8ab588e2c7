#!/usr/bin/env bash
# Start-up of the real Lirune, measured from outside the process under Xvfb:
#   - time from launching the process to the first painted frame of the
#     sign-in page (App prints "[App] First frame of /login" once, right after
#     that page was first drawn), median of several fresh starts;
#   - resident memory 5 s after that frame;
#   - CPU time the idle process uses in the 10 s after that;
#   - the same start and memory for a returning user: a session stored from
#     an earlier run against the local test backend, to the first painted
#     frame of the home ("[App] First frame of /home").
# Each sign-in start gets empty XDG folders, so no session is stored and the
# splash page gives way to the sign-in page. The home starts share one set of
# folders, filled by a first start that is not counted. Prints
# "figure <name> <value> <unit>".
# Usage: bash bench/startup_bench.sh <build-dir> [runs]
set -euo pipefail
BUILD_DIR="${1:-build}"
RUNS="${2:-5}"
BIN="$BUILD_DIR/bin/Lirune"
[ -x "$BIN" ] || { echo "no executable at $BIN" >&2; exit 1; }

# Like a desktop session: a session bus with an unlocked keyring already
# running (the sign-in restore reads the keychain). Without a bus, start one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${LIRUNE_BENCH_IN_SESSION:-}" ]; then
  KEYRING_HOME=$(mktemp -d)
  rc=0
  LIRUNE_BENCH_IN_SESSION=1 XDG_DATA_HOME="$KEYRING_HOME" dbus-run-session -- sh -c '
    eval "$(printf "\n" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
    exec bash "$0" "$1" "$2"' "$0" "$BUILD_DIR" "$RUNS" 2> >(grep -v "^dbus-daemon" >&2) || rc=$?
  rm -rf "$KEYRING_HOME"
  exit $rc
fi

WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""
SERVER_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

for n in $(seq 130 170); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then DISPLAY_NUM=$n; break; fi
done
Xvfb ":$DISPLAY_NUM" -screen 0 1600x1000x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] && break; sleep 0.1; done

now_us() { local t=${EPOCHREALTIME/./}; echo "$t"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

frames=()
rss_kb=""
idle_ms=""
for run in $(seq 1 "$RUNS"); do
  home="$WORK/run$run"
  mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  fifo="$home/out"
  mkfifo "$fifo"
  start=$(now_us)
  env DISPLAY=":$DISPLAY_NUM" QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
      XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" "$BIN" >"$fifo" 2>&1 &
  APP_PID=$!
  shown=""
  # Read the output as it comes; stamp the line that reports the sign-in page.
  exec 3<"$fifo"
  deadline=$(( $(now_us) + 20000000 ))
  while IFS= read -r -t 20 line <&3; do
    if [[ "$line" == *"[App] First frame of /login"* ]]; then shown=$(now_us); break; fi
    [ "$(now_us)" -gt "$deadline" ] && break
  done
  # Keep draining the output so the process never blocks on a full pipe.
  cat <&3 >/dev/null &
  drain=$!
  if [ -z "$shown" ]; then
    echo "run $run: the sign-in page was not reported" >&2
    kill "$APP_PID" 2>/dev/null || true; wait "$APP_PID" 2>/dev/null || true; APP_PID=""
    exec 3<&-; kill "$drain" 2>/dev/null || true
    exit 1
  fi
  frames+=( $(( (shown - start) / 1000 )) )
  if [ "$run" -eq "$RUNS" ]; then
    sleep 5
    rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$APP_PID/status")
    # Idle: nothing on screen changes; the CPU time of the next 10 s.
    ticks_before=$(cpu_ticks "$APP_PID")
    sleep 10
    ticks_after=$(cpu_ticks "$APP_PID")
    hz=$(getconf CLK_TCK)
    idle_ms=$(( (ticks_after - ticks_before) * 1000 / hz ))
  fi
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
  exec 3<&-
  wait "$drain" 2>/dev/null || true
done

sorted=$(printf '%s\n' "${frames[@]}" | sort -n)
median=$(echo "$sorted" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
best=$(echo "$sorted" | head -1)
echo "runs: ${frames[*]} ms"
echo "figure startup_sign_in_first_frame_median $median ms"
echo "figure startup_sign_in_first_frame_best $best ms"
echo "figure startup_rss_5s_after_frame $(( rss_kb / 1024 )) MiB"
echo "figure startup_idle_cpu_10s $idle_ms ms"

# ---- A returning user: a stored session, to the home.
SERVER="$BUILD_DIR/bin/lirune-test-server"
if [ ! -x "$SERVER" ] || ! command -v curl >/dev/null || ! command -v jq >/dev/null; then
  echo "home start skipped: needs $SERVER, curl and jq" >&2
  exit 0
fi
"$SERVER" --port 0 --data "$WORK/server" --seed --seed-password Bench-Pass-2026 >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 150); do grep -q '^listening ' "$WORK/server.log" && break; sleep 0.1; done
host=$(awk '$1 == "listening" {print $2}' "$WORK/server.log")
ca=$(awk '$1 == "ca-file" {print $2}' "$WORK/server.log")
user=$(awk '$1 == "seed-user" {print $2; exit}' "$WORK/server.log")
[ -n "$host" ] && [ -n "$user" ] || { echo "the test backend did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }
answer=$(curl -sS --cacert "$ca" -H 'Content-Type: application/json' \
  -d "{\"username\":\"$user\",\"password\":\"Bench-Pass-2026\",\"device_id\":\"bench\",\"device_type\":\"macos\",\"device_name\":\"bench\"}" \
  "https://$host/api/v1/auth/login")
token=$(echo "$answer" | jq -r '.data.token')
uuid=$(echo "$answer" | jq -r '.data.user.uuid')
[ -n "$token" ] && [ "$token" != "null" ] || { echo "sign-in at the test backend failed" >&2; exit 1; }

home="$WORK/returning"
mkdir -p "$home/data/Lirune" "$home/config/Lirune" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
printf '{"api_host": "%s", "api_ca_file": "%s"}\n' "$host" "$ca" >"$home/config/Lirune/config.json"
# A plain copy of the session, as earlier versions left it: the first start
# moves it into the keychain.
printf '{"auth_token": {"text": "%s"}, "user_id": {"text": "%s"}}\n' "$token" "$uuid" >"$home/data/Lirune/preferences.json"

# Starts Lirune on the returning user's folders; sets HOME_MS to the
# milliseconds to the home's first frame (empty when it did not come).
# Leaves APP_PID running.
start_home() {
  local fifo="$home/out" start shown="" line deadline
  HOME_MS=""
  rm -f "$fifo"
  mkfifo "$fifo"
  start=$(now_us)
  env DISPLAY=":$DISPLAY_NUM" QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
      XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" "$BIN" >"$fifo" 2>&1 &
  APP_PID=$!
  exec 3<"$fifo"
  deadline=$(( $(now_us) + 20000000 ))
  while IFS= read -r -t 20 line <&3; do
    if [[ "$line" == *"[App] First frame of /home"* ]]; then shown=$(now_us); break; fi
    [ "$(now_us)" -gt "$deadline" ] && break
  done
  cat <&3 >/dev/null &
  DRAIN=$!
  [ -n "$shown" ] && HOME_MS=$(( (shown - start) / 1000 ))
  return 0
}
stop_app() {
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
  exec 3<&-
  wait "$DRAIN" 2>/dev/null || true
}

start_home
[ -n "$HOME_MS" ] || { stop_app; echo "the home was not reported (stored session)" >&2; exit 1; }
sleep 2 # the chat list is loaded and stored
stop_app

home_frames=()
home_rss_kb=""
for run in $(seq 1 "$RUNS"); do
  start_home
  if [ -z "$HOME_MS" ]; then stop_app; echo "run $run: the home was not reported" >&2; exit 1; fi
  home_frames+=( "$HOME_MS" )
  if [ "$run" -eq "$RUNS" ]; then
    sleep 5
    home_rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$APP_PID/status")
  fi
  stop_app
done
sorted=$(printf '%s\n' "${home_frames[@]}" | sort -n)
echo "home runs: ${home_frames[*]} ms"
echo "figure startup_home_first_frame_median $(echo "$sorted" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}') ms"
echo "figure startup_home_first_frame_best $(echo "$sorted" | head -1) ms"
echo "figure startup_home_rss_5s_after_frame $(( home_rss_kb / 1024 )) MiB"
