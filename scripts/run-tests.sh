#!/usr/bin/env bash
# The test command. Its steps stand apart: each one's output is shown as it runs, a
# failing step is named and the steps after it still run, and the command fails at
# the end when any step failed.
#  1. the Linux build with warnings as errors under AddressSanitizer and
#     UndefinedBehaviorSanitizer (unity batches: about twice as fast on a small machine);
#  2. the build the README tells people to make by hand (each source compiled on its
#     own, no sanitizers), so that a source that does not compile alone fails here;
#  3. the Windows modules cross-compiled with mingw-w64, checked and run under wine;
#  4. bounded libFuzzer runs over every parser of untrusted input;
#  5. every test of the sanitizer build (unit, fs and gui labels);
#  6. the unit tests of the hand build, and the console's walks under valgrind (which
#     sees writes inside GLib that AddressSanitizer cannot, and cannot run ASan code).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build=${BUILD_DIR:-build-check}
plain=${PLAIN_BUILD_DIR:-build-plain}
jobs=$(nproc)
# ccache keeps compiled objects between runs and between clones of the tree: paths
# are hashed relative to the tree, so a fresh clone in another folder still hits.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

failed=()
times=()
# step NAME COMMAND...: runs the command, its output straight through, and notes
# whether it passed.
step() {
  local name=$1
  shift
  local started=$SECONDS
  echo "=== run-tests: $name"
  "$@"
  local status=$?
  times+=("$name: $((SECONDS - started)) s")
  if [ "$status" -ne 0 ]; then
    echo "=== run-tests: FAILED: $name (status $status)" >&2
    failed+=("$name")
    return 1
  fi
  echo "=== run-tests: passed: $name ($((SECONDS - started)) s)"
}

sanitizer_build() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DRVD_SANITIZE=ON -DRVD_WERROR=ON \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 "${launcher[@]}" &&
    cmake --build "$build" -j "$jobs"
}

# The README's hand build: the default build type, no unity batches.
plain_build() {
  cmake -S . -B "$plain" -G Ninja -DRVD_WERROR=ON "${launcher[@]}" &&
    cmake --build "$plain" -j "$jobs"
}

# Many tests wait more than they compute (a walk waits on its window, a run on its
# disk image): two more tests than cores keep the cores busy, about 1.6 times the
# tests an hour of running as many as cores on a 2-core machine.
test_jobs=$((jobs + 2))

# Costs of the slowest tests as measured on a 2-core machine, so that a fresh build
# starts them first instead of last (ctest keeps its own figures after one run).
seed_test_costs() {
  local costs="$1/Testing/Temporary/CTestCostData.txt"
  [ -f "$costs" ] && return 0
  mkdir -p "$(dirname "$costs")" && cp tests/ctest-costs.txt "$costs"
}

sanitizer_tests() {
  seed_test_costs "$build"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$build" --output-on-failure -j "$test_jobs" --timeout 600
}

plain_tests() {
  seed_test_costs "$plain"
  ctest --test-dir "$plain" --output-on-failure -j "$test_jobs" --timeout 900 -L '^(unit|valgrind)$'
}

sanitized_built=0
plain_built=0
step "Linux build (sanitizers)" sanitizer_build && sanitized_built=1
step "Linux build, each source on its own" plain_build && plain_built=1
step "Windows cross build, checks and wine smoke test" bash scripts/cross-windows.sh
step "fuzzing" bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
if [ "$sanitized_built" = 1 ]; then
  step "tests (sanitizers: unit, fs, gui)" sanitizer_tests
else
  echo "=== run-tests: FAILED: tests (sanitizers) not run: their build failed" >&2
  failed+=("tests (sanitizers): not run")
fi
if [ "$plain_built" = 1 ]; then
  step "tests of the hand build (unit) and the console under valgrind" plain_tests
else
  echo "=== run-tests: FAILED: tests of the hand build not run: their build failed" >&2
  failed+=("tests of the hand build: not run")
fi

echo "=== run-tests: times"
printf '  %s\n' "${times[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "=== run-tests: FAILED steps:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "=== run-tests: every step passed"
