#!/usr/bin/env bash
# The long runs of the engine's safety tests, not part of the normal suite:
# 8 and then 16 programs racing on the same cards for minutes, and many more
# kills, failing calls and power losses than the suite makes. Builds the
# normal test build first. A failure fails the script.
#
#   scripts/soak.sh [SECONDS]    # each race lasts SECONDS (default 180)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

seconds="${1:-180}"
build=build/test
cmake -S . -B "$build" -DCARDORA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 6 --target isam_race_test isam_crash_test >/dev/null

for programs in 8 16; do
  for sync in full normal; do
    echo "== $programs programs racing for $seconds s, CARDORA_SYNC=$sync =="
    CARDORA_SYNC="$sync" CARDORA_RACE_PROCESSES="$programs" CARDORA_RACE_SECONDS="$seconds" \
      "$build/isam/isam_race_test"
  done
done

echo "== kills, failing calls and power losses, ten times the suite's runs =="
CARDORA_CRASH_RUNS=1500 "$build/isam/isam_crash_test"
