#!/usr/bin/env bash
# The local push and attribution service of the demo: velmora-push-service on 127.0.0.1:8470
# (the address resources/demo/app-settings.json gives the app) with
# resources/demo/push-service-settings.json, its state in BUILD_DIR/push-service-state.
#
# Run it:    bash scripts/push-service.sh   builds the service and serves in the foreground.
# Source it: push_service_start BUILD_DIR  starts it in the background (its log in
#            BUILD_DIR/push-service.log); push_service_stop stops it.

push_service_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

push_service_settings="$push_service_root/resources/demo/push-service-settings.json"

PUSH_SERVICE_PID=""

push_service_start() {
  local build_dir=$1
  local log="$build_dir/push-service.log"
  mkdir -p "$build_dir/push-service-state"
  "$build_dir/tools/push-service/velmora-push-service" --settings "$push_service_settings" \
    --state "$build_dir/push-service-state" > "$log" 2>&1 &
  PUSH_SERVICE_PID=$!
  local attempt
  for attempt in $(seq 1 200); do
    if grep -q '^listening on ' "$log"; then
      echo "Push service: $(grep -m1 '^listening on ' "$log") (log: $log)" >&2
      return 0
    fi
    if ! kill -0 "$PUSH_SERVICE_PID" 2>/dev/null; then
      echo "Push service did not start: $(cat "$log")" >&2
      PUSH_SERVICE_PID=""
      return 1
    fi
    sleep 0.05
  done
  echo "Push service did not start listening in time (log: $log)" >&2
  push_service_stop
  return 1
}

push_service_stop() {
  if [ -n "$PUSH_SERVICE_PID" ]; then
    kill "$PUSH_SERVICE_PID" 2>/dev/null || true
    wait "$PUSH_SERVICE_PID" 2>/dev/null || true
    PUSH_SERVICE_PID=""
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  build_dir=$(bash "$push_service_root/scripts/build.sh" velmora-push-service | tail -n 1)
  mkdir -p "$build_dir/push-service-state"
  exec "$build_dir/tools/push-service/velmora-push-service" --settings "$push_service_settings" \
    --state "$build_dir/push-service-state"
fi
