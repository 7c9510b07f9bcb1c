#!/usr/bin/env bash
# Builds the document decoding fuzzer with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs
# it. Usage: scripts/fuzz.sh [seconds]   (default 60). New inputs go to build-fuzz/corpus-decode/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
build_dir="$root/build-fuzz"
if [ ! -f "$build_dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DVELMORA_FUZZ=ON -DVELMORA_SANITIZE=address \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
fi
cmake --build "$build_dir" --target velmora_fuzz_decode >&2
mkdir -p "$build_dir/corpus-decode"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build_dir/fuzz/velmora_fuzz_decode" -max_total_time="$seconds" -dict="$root/fuzz/decode.dict" \
  -max_len=4096 "$build_dir/corpus-decode" "$root/fuzz/corpus/decode"
