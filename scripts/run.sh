#!/usr/bin/env bash
# Installs what is missing, builds the card file and runs it from the current
# directory (the card database "MnemoInfo.Dat" lives there).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DCARDORA_TESTS=OFF >/dev/null
cmake --build "$top/build/release" -j "$(nproc)"

program="$top/build/release/app/cardora"
if [ ! -x "$program" ]; then
  echo "run.sh: the build did not make $program" >&2
  exit 1
fi
exec "$program"
