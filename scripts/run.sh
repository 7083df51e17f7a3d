#!/usr/bin/env bash
# Installs what running needs, builds the app, the reference server, the resources and the
# demo content (no tests, no benchmarks), starts the server on 127.0.0.1:8080 (and the social
# networks' stand-in on 8081) in the
# background and runs the app against it; the server stops when the app ends.
# Without a display the app runs its headless screenshot tour into build/lumetta-tour instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMETTA_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --run
"$root/scripts/build.sh" -DLUMETTA_BUILD_TESTS=OFF -DLUMETTA_BUILD_BENCH=OFF

server_pid=""
networks_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$networks_pid" ]; then kill "$networks_pid" 2>/dev/null || true; wait "$networks_pid" 2>/dev/null || true; fi
}
trap stop_server EXIT

if [ -x "$build/server/lumetta-server" ]; then
  "$build/server/lumetta-server" --content "$build/content" --bind 127.0.0.1 --port 8080 --db "$build/lumetta-server.db" &
  server_pid=$!
  # Give it a moment to listen before the app's first request (3 s after start anyway).
  for _ in $(seq 1 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; then break; fi
    sleep 0.1
  done
else
  echo "run.sh: no reference server built; the app runs without one" >&2
fi

# The social networks' stand-in on 127.0.0.1:8081, where the settings point VK and Facebook.
if [ -x "$build/server/networks/lumetta-networks" ]; then
  "$build/server/networks/lumetta-networks" --bind 127.0.0.1 --port 8081 &
  networks_pid=$!
fi

# From the build directory, so what the run writes (the tour's pictures) stays out of the checkout.
cd "$build"
"$build/src/lumetta" --server http://127.0.0.1:8080 "$@"
