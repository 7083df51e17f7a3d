#!/usr/bin/env bash
# Installs what is needed, builds everything with the tests and benchmarks, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# PostgreSQL refuses to run as root: as root, the tests run it as this unprivileged system user.
if [ "$(id -u)" -eq 0 ] && ! id lumetta-pg >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin lumetta-pg
fi
"$root/scripts/build.sh" -DLUMETTA_BUILD_TESTS=ON -DLUMETTA_BUILD_BENCH=ON
build=${LUMETTA_BUILD_DIR:-$root/build}
cd "$build"
# A test that leaves a process running (a server started in the background and lost) fails the run.
"$root/scripts/without-leftovers.py" ctest --output-on-failure -j "${LUMETTA_JOBS:-$(nproc)}" --timeout 600
