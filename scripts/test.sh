#!/usr/bin/env bash
# Sets up the machine, builds everything in Debug (no LTO) and runs all tests.
# Extra arguments go to ctest, e.g. scripts/test.sh -R Signal
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build="${KETTRIMA_BUILD_DIR:-$root/build/test}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKETTRIMA_TESTS=ON ${KETTRIMA_CMAKE_ARGS:-}
jobs="${KETTRIMA_JOBS:-$(nproc)}"
cmake --build "$build" -j"$jobs"

# Editor tests paint real components; give them a display when none is there. The
# server must not reset between two test processes: one connecting meanwhile would
# miss the window-manager atoms it interns, and its first window would fail. The test
# host's editor tests read the screen back from its right side, where no other test's
# window opens, so the display is wider than one editor and its dialogs.
run=(ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 3200x1080x24 -noreset" "${run[@]}"
else
  "${run[@]}"
fi
