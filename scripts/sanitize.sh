#!/usr/bin/env bash
# Builds the unit tests and the VST3 test host with one sanitizer, each kind in its own
# build folder (build/sanitize-address, build/sanitize-thread), and runs them.
#   scripts/sanitize.sh address|thread [ctest arguments, e.g. -R 'State|Engine']
# KETTRIMA_JOBS limits build and test parallelism; KETTRIMA_CMAKE_ARGS adds CMake
# arguments (ccache). Reports the framework makes on its own are listed, with the
# reason, in tests/support/tsan.supp and in the README.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

kind="${1:-}"
case "$kind" in
  address|thread) shift ;;
  *) echo "usage: $0 address|thread [ctest arguments]" >&2; exit 2 ;;
esac

"$root/scripts/setup.sh"

build="$root/build/sanitize-$kind"
jobs="${KETTRIMA_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKETTRIMA_TESTS=ON \
  -DKETTRIMA_SANITIZE="$kind" ${KETTRIMA_CMAKE_ARGS:-}
cmake --build "$build" -j"$jobs"

# Every report ends the test that made it with a failure.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp:second_deadlock_stack=1:history_size=4${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

run=(ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900 "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
else
  "${run[@]}"
fi
