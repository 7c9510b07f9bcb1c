#!/usr/bin/env bash
# Builds and runs the app's benchmarks in one run, each figure beside its goal: start-up to the
# first frame of the loading screen (headless and in a window on an Xvfb of the bench's own,
# beside a program that only opens the window and draws one frame), a tab switch to its first
# frame, and the catalog screen with 10,000 items. Usage: scripts/bench-app.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-$root/build} bash "$root/scripts/build.sh" \
  app_launch_bench app_tab_switch_bench app_catalog_screen_bench | tail -n 1)
status=0
"$build_dir/bench/app/app_launch_bench" ${1:+"$1"} || status=1
"$build_dir/bench/app/app_tab_switch_bench" ${1:+"$1"} || status=1
"$build_dir/bench/app/app_catalog_screen_bench" ${1:+"$1"} || status=1
exit $status
