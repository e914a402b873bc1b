#!/usr/bin/env bash
# pelnor-make's modes against ImageMagick and Pillow on a fixed sample of
# Debian's openclipart-png drawings (bench/NOTES.md says what is measured).
#   bench/clipart_runs.sh [COUNT [SEED]]   COUNT pictures (300), chosen by SEED (28)
# Needs pelnor-make in build-bench/ (bench/run builds it) or $PELNOR_MAKE.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-300} seed=${2:-28}
scripts/install-deps --programs openclipart-png imagemagick python3-pil python3-numpy >/dev/null
make=${PELNOR_MAKE:-build-bench/pelnor-make}
# The real ImageMagick (a convert earlier on the PATH may be something else).
magick=/usr/bin/convert
python=/usr/bin/python3
work=$(mktemp -d /tmp/pelnor-clipart-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The sample: every PNG but special/ (patterns, textures, templates), sorted,
# shuffled by the seed, the first COUNT.
"$python" - "$count" "$seed" > "$work/sample" <<'PY'
import glob, random, sys
files = sorted(f for f in glob.glob('/usr/share/openclipart/png/**/*.png', recursive=True) if '/special/' not in f)
random.Random(int(sys.argv[2])).shuffle(files)
print('\n'.join(files[:int(sys.argv[1])]))
PY

modes=(auto pattern floyd atkinson none)
peers=(im-monochrome im-floyd pillow)
for m in "${modes[@]}" "${peers[@]}"; do mkdir -p "$work/$m"; done
n=0
while IFS= read -r src; do
  for m in "${modes[@]}"; do
    "$make" -o "$work/$m/$n" --dither "$m" "$src" >/dev/null 2>&1 || true
  done
  read -r _ _ bw bh < <("$python" bench/clipart_measure.py --box "$src")
  flat=(-background white -alpha remove -alpha off -colorspace Gray -resize "${bw}x${bh}!")
  "$magick" "$src" "${flat[@]}" -monochrome "$work/im-monochrome/$n.png" 2>/dev/null || true
  "$magick" "$src" "${flat[@]}" -dither FloydSteinberg -monochrome "$work/im-floyd/$n.png" 2>/dev/null || true
  "$python" bench/clipart_measure.py --peer pillow "$src" "$work/pillow/$n.png" 2>/dev/null || true
  n=$((n + 1))
done < "$work/sample"

echo "openclipart-png, $count drawings (seed $seed): outlines kept, tone, blank graphics"
"$python" bench/clipart_measure.py "$work/sample" "$work" "${modes[@]}" "${peers[@]}"
if [ -n "${PELNOR_CLIPART_KEEP:-}" ]; then cp -r "$work" "$PELNOR_CLIPART_KEEP"; fi
