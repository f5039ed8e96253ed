#!/usr/bin/env bash
# Sets up, builds and runs Vostra Studio from its bundle folder. Without a display it runs on a
# virtual one (scripts/virtual-display.sh), which ends with it. It runs until its window is closed
# or it is ended (see README.md).
#   KELVO_RUN_PROGRAM  an already built program to run instead of building build/app's (an
#                      absolute path, or one from this folder)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
if [ -n "${KELVO_RUN_PROGRAM:-}" ]; then
  scripts/ensure-packages.sh "${KELVO_RUN_PACKAGES[@]}"
  program=$KELVO_RUN_PROGRAM
else
  scripts/ensure-packages.sh "${KELVO_BUILD_PACKAGES[@]}" "${KELVO_RUN_PACKAGES[@]}"
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kelvo-ccache}
  cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVO_TESTS=OFF -DKELVO_BENCH=OFF >/dev/null
  cmake --build build/app -j "${KELVO_JOBS:-$(nproc)}" --target vostra-studio
  program="build/app/Vostra Studio.app/Contents/MacOS/vostra-studio"
fi
# This shell becomes the program in either case, so that the process id printed, the program's
# own (ending it by that id leaves every other instance on the machine running), is this script's
# too: SIGTERM to either ends the program cleanly. The id is printed once the program takes
# SIGTERM.
if [ -z "${DISPLAY:-}" ]; then
  # The virtual display has no graphics processor: the page paints on the processor (see
  # scripts/gtk-tests.sh).
  export WEBKIT_SKIA_ENABLE_CPU_RENDERING=1
  display=$(scripts/virtual-display.sh $$)
  eval "$display"
fi
exec scripts/start-program.sh "$program"
