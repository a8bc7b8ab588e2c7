#!/usr/bin/env bash
# Start-up of the real Lirune, measured from outside the process under Xvfb:
#   - time from launching the process to the first painted frame of the
#     sign-in page (App prints "[App] First frame of /login" once, right after
#     that page was first drawn), median of several fresh starts;
#   - resident memory 5 s after that frame;
#   - CPU time the idle process uses in the 10 s after that.
# Each start gets empty XDG folders, so no session is stored and the splash
# page gives way to the sign-in page. Prints "figure <name> <value> <unit>".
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
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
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
