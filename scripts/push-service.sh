#!/usr/bin/env bash
# The local push and attribution service of the demo: velmora-push-service on 127.0.0.1:8470
# (the address resources/demo/app-settings.json gives the app) with
# resources/demo/push-service-settings.json, its state in BUILD_DIR/push-service-state.
#
# Run it:    bash scripts/push-service.sh   builds the service and serves in the foreground.
# Source it: push_service_start BUILD_DIR  starts it in the background (its log in
#            BUILD_DIR/push-service.log); push_service_stop stops it.

push_service_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$push_service_root/scripts/lib/background-service.sh"

push_service_settings="$push_service_root/resources/demo/push-service-settings.json"

# The running service's process id (set by background_service_start through its name).
# shellcheck disable=SC2034
PUSH_SERVICE_PID=""

push_service_start() {
  local build_dir=$1
  mkdir -p "$build_dir/push-service-state"
  background_service_start PUSH_SERVICE_PID "Push service" "$build_dir/push-service.log" \
    "$build_dir/tools/push-service/velmora-push-service" --settings "$push_service_settings" \
    --state "$build_dir/push-service-state"
}

push_service_stop() {
  background_service_stop PUSH_SERVICE_PID
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  build_dir=$(bash "$push_service_root/scripts/build.sh" velmora-push-service | tail -n 1)
  mkdir -p "$build_dir/push-service-state"
  exec "$build_dir/tools/push-service/velmora-push-service" --settings "$push_service_settings" \
    --state "$build_dir/push-service-state"
fi
