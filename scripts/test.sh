#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them all (window tests under Xvfb).
#
# scripts/test.sh --exhaustive [ctest options] instead builds the optimised
# build with the tests and benchmarks, warnings as errors, and runs there the
# whole tables (label "exhaustive") of which the sanitizer build tries a
# sample.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exhaustive=0
if [ "${1:-}" = "--exhaustive" ]; then
  exhaustive=1
  shift
fi

# Runs a phase and adds its wall time to the file VELMORA_PHASE_TIMES names,
# if any (.ci/run prints them at its end).
phase() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  if [ -n "${VELMORA_PHASE_TIMES:-}" ]; then
    printf '%s\t%d\n' "$name" $((SECONDS - start)) >>"$VELMORA_PHASE_TIMES"
  fi
  return $status
}

phase "set-up" "$top/scripts/setup.sh"
if [ $exhaustive = 1 ]; then
  build="$top/build-rel"
  # On fewer than four cores the whole optimised tree would take CI past its
  # time: only the program and the exhaustive tables' test files are built
  # (the sanitizer build has compiled the other tests, and the benchmarks
  # are left to machines with more cores).
  if [ "$(nproc)" -lt 4 ] && [ -z "${VELMORA_BUILD_TARGET:-}" ]; then
    export VELMORA_BUILD_TARGET=velmora_exhaustive
    echo "$(nproc) cores: the optimised build makes the target velmora_exhaustive only"
  fi
  # Line tables are all the debug information a failing test's trace needs;
  # the full information is a quarter of this build's compile time.
  phase "optimised build" "$top/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON
  set -- -L exhaustive "$@"
  what="exhaustive tests"
else
  build="$top/build-test"
  phase "sanitizer build" "$top/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON -DVELMORA_TESTS=ON
  what="sanitizer tests"
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# No leak is suppressed here; the window test programs set their own
# LSAN_OPTIONS (cmake/Velmora.cmake).
export LSAN_OPTIONS=print_suppressions=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export NO_AT_BRIDGE=1
# Saving a painting also writes the desktop's thumbnail of it: the tests keep
# theirs in a cache of their own instead of the user's.
export XDG_CACHE_HOME="$build/xdg-cache"
rm -rf "$XDG_CACHE_HOME"
mkdir -p "$XDG_CACHE_HOME"
# Starting the interface reads the preferences and quitting writes them:
# the tests keep theirs apart from the user's Velmora.prs as well.
export XDG_CONFIG_HOME="$build/xdg-config"
rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$XDG_CONFIG_HOME"
cd "$build"
status=0
# Twice as many slots as cores: a test that computes takes two, a window
# test, which mostly waits on its windows and screenshots, one (the tests'
# PROCESSORS property), so window tests run beside the rest.
phase "$what" xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --no-tests=error --timeout 300 --parallel "$((2 * $(nproc)))" "$@" || status=$?
# What the leak suppressions hid, from each window program's own report.
awk '/^[0-9]+\/[0-9]+ Testing: /{name=$3}
     /^Suppressions used:/{print "Leaks suppressed in " name " (tests/lsan.supp):"; show=1; next}
     show && /^-+$/{show=0} show' Testing/Temporary/LastTest.log 2>/dev/null || true
exit $status
