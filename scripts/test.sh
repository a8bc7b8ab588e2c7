#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The tests need a
# session bus with an unlocked keyring (keychain tests) and an X server
# (end-to-end tests of the real window); this script starts both for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

# Where the time goes: each phase's duration is printed at the end, also when a phase fails.
PHASES=""
phase_start() { PHASE_NAME=$1; PHASE_T0=$(date +%s); }
phase_end() { PHASES="$PHASES $PHASE_NAME=$(( $(date +%s) - PHASE_T0 ))s"; PHASE_NAME=""; }
report_phases() {
  if [ -n "${PHASE_NAME:-}" ]; then PHASES="$PHASES $PHASE_NAME=$(( $(date +%s) - PHASE_T0 ))s(stopped)"; fi
  echo "durations:$PHASES"
}

RUN_DIR=$(mktemp -d)
cleanup() {
  local rc=$?
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$RUN_DIR"
  report_phases
  exit "$rc"
}
trap cleanup EXIT

phase_start install
scripts/install-deps.sh
phase_end
# LIRUNE_BUILD_DIR: another configured build of the same tree (scripts/sanitize.sh).
BUILD_DIR="${LIRUNE_BUILD_DIR:-build}"
phase_start build
scripts/build.sh "$BUILD_DIR"
phase_end

# X server for the end-to-end tests. Xvfb takes a free display itself and
# writes its number once it listens: picking one here raced with other runs
# on the same machine (two servers on one number, one of them gone mid-run).
Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp >"$RUN_DIR/xvfb.log" 2>&1 5>"$RUN_DIR/xvfb.display" &
XVFB_PID=$!
for _ in $(seq 200); do
  [ -s "$RUN_DIR/xvfb.display" ] && break
  sleep 0.05
done
DISPLAY_NUM=$(head -n 1 "$RUN_DIR/xvfb.display" 2>/dev/null || true)
if [ -z "$DISPLAY_NUM" ]; then echo "Xvfb did not start:" >&2; cat "$RUN_DIR/xvfb.log" >&2; exit 1; fi
export LIRUNE_E2E_DISPLAY=":$DISPLAY_NUM"
export LIRUNE_TEST_ARTIFACTS="$ROOT/$BUILD_DIR/test-artifacts"
mkdir -p "$LIRUNE_TEST_ARTIFACTS"

# Fresh keyring home for this run; the keyring is unlocked with an empty password.
export XDG_DATA_HOME="$RUN_DIR/data" XDG_RUNTIME_DIR="$RUN_DIR/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

JOBS="${LIRUNE_TEST_JOBS:-$(nproc)}"
phase_start test
dbus-run-session -- sh -c '
  eval "$(printf "\n" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  cd "$2" && ctest --output-on-failure -j "$1"
' sh "$JOBS" "$BUILD_DIR"
phase_end

# Fuzzing (when clang with libFuzzer is installed): every fuzz/<name>_fuzz
# target runs for a bounded time in its own instrumented build, build-fuzz.
# LIRUNE_FUZZ_SECONDS=0 leaves fuzzing out (libFuzzer would read 0 as no limit).
FUZZ_SECONDS="${LIRUNE_FUZZ_SECONDS:-20}"
if [ "$FUZZ_SECONDS" = 0 ]; then
  echo "Fuzzing skipped: LIRUNE_FUZZ_SECONDS=0"
elif command -v clang++ >/dev/null 2>&1 && [ -e "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a" ]; then
  phase_start fuzz
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-fuzz --target fuzzers
  mkdir -p build-fuzz/artifacts
  for f in build-fuzz/bin/*_fuzz; do
    name=$(basename "$f" _fuzz)
    work="$RUN_DIR/corpus-$name" && mkdir -p "$work"
    args=(-max_total_time="$FUZZ_SECONDS" -artifact_prefix="build-fuzz/artifacts/$name-")
    [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
    if "$f" "${args[@]}" "$work" "fuzz/corpus/$name" >"$RUN_DIR/fuzz-$name.log" 2>&1; then
      echo "fuzz $name: $(grep -Eo '^Done [0-9]+ runs' "$RUN_DIR/fuzz-$name.log" || echo done) in ${FUZZ_SECONDS} s"
    else
      tail -n 30 "$RUN_DIR/fuzz-$name.log"
      echo "fuzz $name: FAILED (input kept in build-fuzz/artifacts/)"
      exit 1
    fi
  done
  phase_end
else
  echo "Fuzzing skipped: clang++ with libFuzzer is not installed"
fi
