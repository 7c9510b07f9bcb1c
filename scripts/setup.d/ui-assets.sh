#!/usr/bin/env bash
# Copies the Titillium Web fonts and the SVG icon set from third_party/npm into resources/fonts
# and resources/icons, where the UI layer looks for them. Idempotent; copies only what changed.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
npm="$root/third_party/npm/node_modules"
fonts="$npm/@expo-google-fonts/titillium-web"
icons="$npm/lucide-static/icons"

if [ -d "$fonts" ]; then
  mkdir -p "$root/resources/fonts"
  # Files are named by PostScript name, which is how the app asks for them.
  for pair in 400Regular:TitilliumWeb-Regular 600SemiBold:TitilliumWeb-SemiBold 700Bold:TitilliumWeb-Bold; do
    src="$fonts/${pair%%:*}/TitilliumWeb_${pair%%:*}.ttf"
    dst="$root/resources/fonts/${pair##*:}.ttf"
    [ -f "$src" ] && { cmp -s "$src" "$dst" || cp "$src" "$dst"; }
  done
  cp -u "$fonts/LICENSE_FONT" "$root/resources/fonts/OFL.txt" 2>/dev/null || true
else
  echo "ui-assets: font package not installed ($fonts)" >&2
fi

if [ -d "$icons" ]; then
  mkdir -p "$root/resources/icons"
  cp -u "$icons"/*.svg "$root/resources/icons/"
  cp -u "$npm/lucide-static/LICENSE" "$root/resources/icons/LICENSE" 2>/dev/null || true
else
  echo "ui-assets: icon package not installed ($icons)" >&2
fi
