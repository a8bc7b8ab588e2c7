#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan/ and runs every test there, in the environment test.sh sets
# up (keyring, X server). Not part of CI: a slow run for before a release, or
# after work on memory, lifetimes or parsing.
#   LIRUNE_TEST_JOBS=4 bash scripts/sanitize.sh
# Every report stops its test (halt_on_error), so a finding is a failing test.
set -euo pipefail
cd "$(dirname "$0")/.."
FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLIRUNE_TEST_DEBUG_INFO=ON -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_C_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
export LIRUNE_BUILD_DIR=build-asan
export LIRUNE_FUZZ_SECONDS="${LIRUNE_FUZZ_SECONDS:-0}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=0:halt_on_error=1:strict_string_checks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Qt's and the system libraries' own leaks are not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
exec bash scripts/test.sh
