# Sourced by the studio's scenarios: `serve SERVER CONTENT_DIR OUT_DIR` starts lumetta-server on a
# free 127.0.0.1 port over the content, with its log in OUT_DIR/server.log, stops it when the
# script ends, and sets $url (empty when it did not start) and $server_pid.
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done' EXIT
serve() {
  "$1" --port 0 --bind 127.0.0.1 --content "$2" --db "$3/server.db" >"$3/server.log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  url=""
  for _ in $(seq 1 200); do
    url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$3/server.log" | head -n 1 || true)
    [[ -n $url ]] && break
    sleep 0.05
  done
}
