#!/usr/bin/env bash
# Builds the picture readers' libFuzzer targets with clang in build/fuzz and
# runs each for a short time, seeded from the image corpus (read only; new
# inputs go to a directory of the build tree). A finding fails the script.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$top"

build=build/fuzz
seconds="${CARDORA_FUZZ_SECONDS:-20}"
corpus="$(cd "$top/.." && pwd)/shared/corpus"

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCARDORA_FUZZ=ON -DCARDORA_TESTS=OFF \
  -DCARDORA_BENCH=OFF >/dev/null
targets=(pcx_reader_fuzz bmp_reader_fuzz gif_reader_fuzz icon_reader_fuzz)
# The system's own icons seed the icon reader's target.
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" cardora_pictures

declare -A seeds=(
  [pcx_reader_fuzz]=pcx
  [bmp_reader_fuzz]=bmp
  [gif_reader_fuzz]=gif
  [icon_reader_fuzz]=ico
)
for target in "${targets[@]}"; do
  units="$build/fuzz-units/$target"
  artifacts="$build/fuzz-findings/$target/"
  mkdir -p "$units" "$artifacts"
  seed_dirs=()
  [ -d "$corpus/${seeds[$target]}" ] && seed_dirs+=("$corpus/${seeds[$target]}")
  if [ "$target" = icon_reader_fuzz ]; then
    mkdir -p "$build/fuzz-seeds/icons"
    cp "$build"/data/*.ICN "$build"/data/*.icn "$build/fuzz-seeds/icons/" 2>/dev/null || true
    seed_dirs+=("$build/fuzz-seeds/icons")
  fi
  echo "fuzzing $target for ${seconds}s"
  "$build/ui/screen/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=0 -artifact_prefix="$artifacts" "$units" "${seed_dirs[@]}" \
    2>"$build/fuzz-units/$target.log" || {
    tail -40 "$build/fuzz-units/$target.log"
    echo "$target found a fault; the input is in $artifacts"
    exit 1
  }
  grep -E '^#[0-9]+.*DONE' "$build/fuzz-units/$target.log" | tail -1 || true
done
