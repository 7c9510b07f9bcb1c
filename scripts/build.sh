#!/usr/bin/env bash
# Configures and builds Velmora. Usage: scripts/build.sh [--sanitize address|thread] [targets...]
# Build folder: build/ (build-asan/, build-tsan/ with a sanitizer); VELMORA_BUILD_DIR overrides.
# With CI set in the environment, warnings are errors. The sanitizer and (under CI) the
# warnings-as-errors setting are passed on every run, so a folder configured before gets them too.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() {
  echo "usage: scripts/build.sh [--sanitize address|thread] [targets...]" >&2
  exit 2
}
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
  [ $# -ge 2 ] || usage
  sanitize="$2"
  shift 2
fi
case "$sanitize" in
  "") build_dir="$root/build"; type=RelWithDebInfo ;;
  address) build_dir="$root/build-asan"; type=Debug ;;
  thread) build_dir="$root/build-tsan"; type=Debug ;;
  *) echo "unknown sanitizer: $sanitize" >&2; usage ;;
esac
build_dir=${VELMORA_BUILD_DIR:-$build_dir}
# Compiler cache shared between checkouts of this tree (paths are hashed relative to it).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
settings=(-DVELMORA_SANITIZE="$sanitize")
if [ -n "${CI:-}" ]; then
  settings+=(-DVELMORA_WERROR=ON)
fi
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=$type \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "${settings[@]}" >&2
else
  # Runs again on each build, so that new folders join it (CMake re-globs its folder lists).
  cmake "$build_dir" "${settings[@]}" >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" ${1:+--target "$@"} >&2
echo "$build_dir"
