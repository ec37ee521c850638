#!/usr/bin/env bash
# Makes the README's pictures of the toolkit (docs/toolkit/*.png): builds the
# demo, runs its tour headless in a fresh directory and keeps the pictures the
# README shows.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=Release -DCARDORA_TESTS=OFF >/dev/null
cmake --build "$top/build/release" -j "$(nproc)" --target cardora-demo cardora_pictures cardora_font_file

run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
(cd "$run" && CARDORA_DISPLAY=headless CARDORA_SCRIPT="$top/tools/demo/tour.script" \
  "$top/build/release/tools/demo/cardora-demo")
mkdir -p "$top/docs/toolkit"
for shot in menu entry_fields combo_box scroll_bars too_many_windows; do
  cp "$run/$shot.png" "$top/docs/toolkit/$shot.png"
done
echo "docs/toolkit: made from the demo's tour"
