#!/usr/bin/env bash
# Builds and runs the catalog data benchmarks (decoding and the content store), printing each
# figure beside its peer and the ratio. Usage: scripts/bench-data.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-$root/build} bash "$root/scripts/build.sh" velmora_bench_decode velmora_bench_store | tail -n 1)
status=0
"$build_dir/bench/data/velmora_bench_decode" || status=1
"$build_dir/bench/data/velmora_bench_store" || status=1
exit $status
