#!/usr/bin/env bash
# Installs what Velmora needs on a Debian machine. Idempotent: a second run installs nothing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

read_list() { grep -vE '^\s*(#|$)' "$1"; }

missing=()
while read -r pkg; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < <(read_list "$root/scripts/apt-packages.txt")
# Node.js and npm may come from elsewhere than Debian; install Debian's only when there is none.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "setup: installing Debian packages: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

npm_dir="$root/third_party/npm"
wanted=$(read_list "$root/scripts/npm-packages.txt" | sort | tr '\n' ' ')
if [ "$(cat "$npm_dir/.installed" 2>/dev/null)" != "$wanted" ]; then
  echo "setup: installing npm packages: $wanted"
  mkdir -p "$npm_dir"
  [ -f "$npm_dir/package.json" ] || echo '{"name":"velmora-assets","private":true}' > "$npm_dir/package.json"
  # shellcheck disable=SC2086
  (cd "$npm_dir" && npm install --no-audit --no-fund --loglevel=error $wanted >/dev/null)
  echo "$wanted" > "$npm_dir/.installed"
fi

# Copy the installed assets into resources/ where the app looks for them.
for hook in "$root"/scripts/setup.d/*.sh; do
  [ -e "$hook" ] && bash "$hook" "$root"
done
exit 0
