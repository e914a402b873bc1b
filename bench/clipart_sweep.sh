#!/usr/bin/env bash
# Every picture of Debian's openclipart-png (all 8,121, special/ included)
# through pelnor-make, one run each in the default mode: how many become a
# graphic, how many are refused and why, and how many graphics have no ink
# although their picture shows something. A one-off sweep, not part of
# bench/run: it takes a while.
#   bench/clipart_sweep.sh [DITHER]      (auto unless given)
# Needs pelnor-make in build-bench/ (bench/run builds it) or $PELNOR_MAKE.
set -euo pipefail
cd "$(dirname "$0")/.."
dither=${1:-auto}
scripts/install-deps --programs openclipart-png python3-pil >/dev/null
make=${PELNOR_MAKE:-build-bench/pelnor-make}
work=$(mktemp -d /tmp/pelnor-sweep-XXXXXX)
trap 'rm -rf "$work"' EXIT

find /usr/share/openclipart/png -name '*.png' | LC_ALL=C sort > "$work/all"
: > "$work/refused"
: > "$work/blank"
n=0
while IFS= read -r src; do
  if ! "$make" -o "$work/lib" --overwrite --dither "$dither" "$src" > "$work/said" 2>&1; then
    printf '%s\t%s\n' "$src" "$(tr '\n' ' ' < "$work/said")" >> "$work/refused"
  elif [ "$(tr -d '\000' < "$work/lib.DAT" | head -c 1 | wc -c)" -eq 0 ]; then
    echo "$src" >> "$work/blank"
  fi
  n=$((n + 1))
done < "$work/all"

# A blank graphic is a fault only if its picture shows something: laid on
# white paper, some pixel is darker than 240 of 255. Each blank one is
# listed with its darkest level so that a look can confirm it.
/usr/bin/python3 - "$work/blank" > "$work/blank-levels" <<'PY'
import sys
from PIL import Image
for path in open(sys.argv[1]).read().split('\n'):
    if not path: continue
    im = Image.open(path).convert('RGBA')
    paper = Image.new('RGBA', im.size, (255, 255, 255, 255))
    darkest = min(Image.alpha_composite(paper, im).convert('L').getdata())
    print(f'{darkest}\t{path}')
PY
awk -F'\t' '$1 < 240' "$work/blank-levels" | cut -f2 > "$work/visible-blank"

echo "pictures: $n; refused: $(wc -l < "$work/refused"); blank graphics: $(wc -l < "$work/blank"), of a visible picture: $(wc -l < "$work/visible-blank")"
sed 's/^/refused: /' "$work/refused"
sed 's/^/blank of a visible picture: /' "$work/visible-blank"
sed 's/^/blank graphic (darkest level, picture): /' "$work/blank-levels"
