#!/usr/bin/env bash
# Builds with optimisation and benchmarks on, then runs every benchmark.
# Prints Google Benchmark's tables plus "ratio <name> <ours/floor>" and
# "figure <name> <value> <unit>" lines. Nothing here is asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_TYPE=Release scripts/build.sh build-bench -DBUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for b in build-bench/bench/bin/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_color=false
done
for s in bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s")"
  bash "$s" build-bench
done
