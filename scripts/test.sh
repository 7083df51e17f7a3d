#!/usr/bin/env bash
# Installs what is needed, builds everything with the tests and benchmarks, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DLUMETTA_BUILD_TESTS=ON -DLUMETTA_BUILD_BENCH=ON
build=${LUMETTA_BUILD_DIR:-$root/build}
cd "$build"
# A test that leaves a process running (a server started in the background and lost) fails the run.
"$root/scripts/without-leftovers.py" ctest --output-on-failure -j "${LUMETTA_JOBS:-$(nproc)}" --timeout 600
