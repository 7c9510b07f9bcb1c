#!/usr/bin/env bash
# Builds Velmora and runs the app on the local demo catalog: the services it talks to start in
# the background (until this script exits), then velmora itself: in a window where there is a
# display, otherwise its tour headless (app/flows/tour.yaml, then a second launch), on a fresh
# data folder, with the screenshots written under build/run-tour/. Arguments go to velmora
# (--device tablet, --locale ar, ...).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
build_dir=$(bash "$root/scripts/build.sh" | tail -n 1)
velmora="$build_dir/app/velmora"

# The services, each started in the background and stopped when this script exits: the demo
# catalog server and the push service (scripts/push-service.sh; README: sending a push).
source "$root/scripts/demo-catalog.sh"
source "$root/scripts/push-service.sh"
stop_services() {
  push_service_stop
  demo_catalog_stop
}
trap stop_services EXIT
demo_catalog_start "$build_dir" || echo "Velmora: continuing without the demo catalog server" >&2
push_service_start "$build_dir" || echo "Velmora: continuing without the push service" >&2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$velmora" --window "$@"
  exit
fi

# No display: the tour, cold on an empty data folder of its own (the user's is left alone),
# against the demo catalog server with the demo credentials, the tracking question answered
# beforehand (as the flow expects).
run_dir="$build_dir/run-tour"
rm -rf "$run_dir"
mkdir -p "$run_dir/data" "$run_dir/screenshots"
port=${VELMORA_DEMO_PORT:-8765}
sed "s/127\.0\.0\.1:8765/127.0.0.1:$port/g" "$root/resources/demo/app-settings.json" > "$run_dir/settings.json"
for flow in tour tour-second-launch; do
  if ! VELMORA_SETTINGS="$run_dir/settings.json" VELMORA_DATA_DIR="$run_dir/data" \
    "$velmora" --flow "$root/app/flows/$flow.yaml" --tracking deny --headless --out "$run_dir/screenshots" "$@"; then
    echo "Velmora: no display here; the tour ($flow) failed, see above (screenshots in $run_dir/screenshots)" >&2
    exit 1
  fi
done
echo "Velmora: no display here; the app's tour ran headless and its screenshots are in $run_dir/screenshots"
