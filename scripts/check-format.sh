#!/usr/bin/env bash
# Checks that the tree's C++ files are formatted as .clang-format says, with clang-format 14.
# Usage: scripts/check-format.sh [--fix] [files...]
#   Without files: every C++ file git tracks outside third_party/. Lists the files that differ
#   and exits 1; --fix rewrites them in place instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
format=clang-format-14
if ! command -v "$format" >/dev/null 2>&1; then
  echo "check-format: $format is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi
fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp' '*.cc' ':!:third_party/*')
fi
if [ $fix = 1 ]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi
mapfile -t unformatted < <("$format" --style=file --dry-run "${files[@]}" 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#unformatted[@]})); then
  printf '%s\n' "${unformatted[@]}"
  echo "check-format: ${#unformatted[@]} file(s) differ from .clang-format; scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
