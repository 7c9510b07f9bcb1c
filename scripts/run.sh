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
echo "Velmora: the app's screens are not built yet. What exists runs now: the demo catalog is"
echo "synced into the app's store with the app's own session and loading, Orvessa rewrites a"
echo "notification, and the platform's UI kit shows its gallery app."
"$build_dir/tools/catalog/velmora-catalog" pull || echo "Velmora: the catalog sync failed (see above)" >&2
if [ -x "$build_dir/notify/orvessa" ]; then
  echo '{"identifier":"demo","title":"Lap record","body":"New best lap on the demo track"}' | "$build_dir/notify/orvessa"
fi
gallery="$build_dir/tools/gallery/velmora-gallery"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$gallery" --app --window "$@"
else
  out="$root/build/run-screenshots"
  mkdir -p "$out"
  "$gallery" --flow "$root/tools/gallery/flows/gallery.yaml" --headless --out "$out" "$@"
  echo "Velmora: no display here; the gallery ran headless and its screenshots are in $out"
fi
