#!/usr/bin/env bash
# Builds Velmora and runs what exists of it on the local demo catalog.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
build_dir=$(bash "$root/scripts/build.sh" | tail -n 1)
# The local catalog server on the demo catalog, in the background until this script exits.
source "$root/scripts/demo-catalog.sh"
trap demo_catalog_stop EXIT
demo_catalog_start "$build_dir" || echo "Velmora: continuing without the demo catalog server" >&2
echo "Velmora: the app itself is not built yet; what exists is the platform runtime and Orvessa."
if [ -x "$build_dir/notify/orvessa" ]; then
  echo '{"identifier":"demo","title":"Lap record","body":"New best lap on the demo track"}' | "$build_dir/notify/orvessa"
fi
