#!/usr/bin/env bash
# Makes docs/card_screen.png, the card screen as the README shows it: the
# card program run headless on a card file of two sample cards, one of them
# looked up. Run it after a build (scripts/run.sh or scripts/test.sh);
# the build directory may be given (default build/release).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build/release}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
db="$build/tools/cardora-db"
"$db" create "$work/MnemoInfo.Dat" >/dev/null
"$db" add "$work/MnemoInfo.Dat" smith --text $'Jo Smith\n12 Long Road\nLittle Hampton\n\nTel. 01632 960 123\nBirthday 3 May' >/dev/null
"$db" add "$work/MnemoInfo.Dat" jones --text $'Sam Jones\nThe Old Mill' >/dev/null
cat > "$work/script" <<SCRIPT
type smith
key Enter
key Down
key Down
move 600 440
wait 1
shot $work/card_screen.png
SCRIPT
(cd "$work" && CARDORA_DISPLAY=headless CARDORA_SCRIPT="$work/script" "$build/app/cardora")
cp "$work/card_screen.png" "$top/docs/card_screen.png"
echo "docs/card_screen.png made"
