#!/usr/bin/env bash
# Builds the unit tests and the VST3 test host with one sanitizer, each kind in its own
# build folder (build/sanitize-address, build/sanitize-thread), and runs them.
#   scripts/sanitize.sh address|thread [ctest arguments, e.g. -R 'State|Engine']
# KETTRIMA_JOBS limits build and test parallelism; KETTRIMA_CMAKE_ARGS adds CMake
# arguments (ccache). Reports made inside the framework or the graphics driver are
# listed, each with its reason, in tests/support/tsan.supp and tests/support/lsan.supp
# and explained in the README ("Sanitizer runs").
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
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Mesa unloads its driver before the leak check, and what the driver's globals still
# hold then looks leaked, allocated from frames no module owns any more. Loaded first,
# the driver stays to the end. Xvfb's GLX always loads this one; address run only, and
# only for ctest and the tests, not for the X server.
preload=()
mesa_driver=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
if [ "$kind" = address ] && [ -f "$mesa_driver" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
  preload=(env "LD_PRELOAD=$mesa_driver${LD_PRELOAD:+:$LD_PRELOAD}")
fi
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp:second_deadlock_stack=1:history_size=4${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

under_x() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 3200x1080x24 -noreset" "$@"
  else
    "$@"
  fi
}
ctest_run=(ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900)

if [ ${#preload[@]} -eq 0 ]; then
  under_x "${ctest_run[@]}" "$@"
  exit
fi

# The test host's processes load the plug-in bundle and never the driver: preloaded
# there, the driver's own start-up blocks are what looks leaked. So they run apart,
# without it.
host_tests=$(ctest --test-dir "$build" -N -V \
  | sed -n 's/^[0-9]*: Test command: .*\/tests\/host\/kettrima_host "--gtest_filter=\([A-Za-z0-9_.]*\)".*/\1/p' \
  | sed 's/\./\\./g' | paste -sd '|')
status=0
if [ -n "$host_tests" ]; then
  under_x "${preload[@]}" "${ctest_run[@]}" -E "^($host_tests)\$" "$@" || status=$?
  under_x "${ctest_run[@]}" -R "^($host_tests)\$" "$@" || status=$?
else
  under_x "${preload[@]}" "${ctest_run[@]}" "$@" || status=$?
fi
exit $status
