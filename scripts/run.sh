#!/usr/bin/env bash
# Installs what is missing, builds the card file and runs it from the current
# directory (the card database "MnemoInfo.Dat" lives there).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DCARDORA_TESTS=OFF >/dev/null
cmake --build "$top/build/release" -j "$(nproc)"

program="$top/build/release/app/cardora"
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "The card program is not part of this build yet. What runs today is the card"
echo "database from the command line:"
echo "    $top/build/release/tools/cardora-db --help"
echo "(see the README), and scripts/test.sh builds and tests the engine and the toolkit."
