#!/usr/bin/env bash
# Configures and builds Velmora. Usage: scripts/build.sh [--sanitize address|thread] [targets...]
# Build folder: build/ (build-asan/, build-tsan/ with a sanitizer); VELMORA_BUILD_DIR overrides.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then sanitize="$2"; shift 2; fi
case "$sanitize" in
  "") build_dir="$root/build"; type=RelWithDebInfo ;;
  address) build_dir="$root/build-asan"; type=Debug ;;
  thread) build_dir="$root/build-tsan"; type=Debug ;;
  *) echo "unknown sanitizer: $sanitize (address or thread)" >&2; exit 2 ;;
esac
build_dir=${VELMORA_BUILD_DIR:-$build_dir}
# Compiler cache shared between checkouts of this tree (paths are hashed relative to it).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
werror=OFF
[ -n "${CI:-}" ] && werror=ON
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=$type \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DVELMORA_WERROR=$werror -DVELMORA_SANITIZE="$sanitize" >&2
else
  # New folders join the build: CMake re-globs its folder lists on each build.
  cmake "$build_dir" >/dev/null
fi
cmake --build "$build_dir" -j"$(nproc)" ${1:+--target "$@"} >&2
echo "$build_dir"
