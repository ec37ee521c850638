#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# a normal build and a build under AddressSanitizer and
# UndefinedBehaviorSanitizer, in separate build trees; between them the
# Release build is made with warnings as errors.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

bash scripts/setup.sh

jobs="$(nproc)"
export CTEST_OUTPUT_ON_FAILURE=1
# A sanitizer finding fails the test that caused it.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite() {
  local dir="$1"
  shift
  rm -f "$dir/ctest-network.log"
  cmake -S . -B "$dir" -DCARDORA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest -j "$jobs" --timeout 900 -LE network) | tee "$dir/ctest.log"
  # The tests across two mounts of a network file system start their own
  # daemons and many programs; they run after the others, on a quiet machine.
  if (cd "$dir" && ctest -N -L network | grep -q 'Total Tests: [1-9]'); then
    (cd "$dir" && ctest --timeout 900 -L network) | tee "$dir/ctest-network.log"
  fi
}

# Adds up what both suites ran, from ctest's own closing lines.
summarise() {
  local passed=0 failed=0 total f
  for log in "$@"; do
    [ -e "$log" ] || continue
    read -r f total < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -n 1)
    failed=$((failed + f))
    passed=$((passed + total - f))
  done
  echo "tests: $passed passed, $failed failed"
}

echo "== normal build =="
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The optimised build that scripts/run.sh makes warns where the test builds
# do not, so it is built here too, with warnings as errors.
echo "== Release build =="
cmake -S . -B build/release-check -DCMAKE_BUILD_TYPE=Release -DCARDORA_TESTS=OFF -DCARDORA_WERROR=ON >/dev/null
cmake --build build/release-check -j "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build =="
run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DCARDORA_SANITIZE=ON -DCARDORA_BENCH=OFF

for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra" .sh) =="
  bash "$extra"
done

summarise build/test/ctest.log build/test/ctest-network.log build/sanitize/ctest.log build/sanitize/ctest-network.log
