#!/usr/bin/env bash
# docs/make-modes.png: a fixed few pictures (openclipart drawings and icons,
# the project's demo photo, a picture of small text), the first row as they
# are at the graphic's size, then one row for each pelnor-make mode and for
# ImageMagick's -monochrome and Pillow's convert('1'), each graphic drawn 2 x 3
# dots a pixel as printed.
#   bench/contact_sheet.sh [OUT]   (docs/make-modes.png)
# Needs pelnor-make in build-bench/ (bench/run builds it) or $PELNOR_MAKE.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/make-modes.png}
scripts/install-deps --programs openclipart-png imagemagick python3-pil python3-numpy >/dev/null
make=${PELNOR_MAKE:-build-bench/pelnor-make}
python=/usr/bin/python3
work=$(mktemp -d /tmp/pelnor-sheet-XXXXXX)
trap 'rm -rf "$work"' EXIT
clip=/usr/share/openclipart/png
"$python" - "$work/text.png" <<'PY'
import sys
from PIL import Image, ImageDraw, ImageFont
image = Image.new("L", (88, 52), 255)
draw = ImageDraw.Draw(image)
font = ImageFont.load_default()
for i, line in enumerate(['PELNOR', 'Clip Art', 'a b c 123']):
    draw.text((8, 8 + i * 14), line, fill=0, font=font)
image.crop((0, 0, 88, 52)).resize((528, 312), Image.BILINEAR).save(sys.argv[1])
PY
cat > "$work/sources" <<EOF2
$clip/shapes/stars/star_19pt02step.png
$clip/shapes/stars/star_72pt29step.png
$clip/computer/icons/bb_trsh_.png
$clip/computer/icons/flat-theme/folder_html.png
$clip/signs_and_symbols/flags/europe/france/france_picardie.png
$PWD/examples/demo/photo.png
$work/text.png
EOF2
modes=(auto pattern floyd atkinson none)
for m in "${modes[@]}" im-monochrome pillow; do mkdir -p "$work/$m"; done
n=0
while IFS= read -r src; do
  for m in "${modes[@]}"; do "$make" -o "$work/$m/$n" --dither "$m" "$src" >/dev/null; done
  read -r _ _ bw bh < <("$python" bench/clipart_measure.py --box "$src")
  /usr/bin/convert "$src" -background white -alpha remove -alpha off -colorspace Gray -resize "${bw}x${bh}!" \
    -monochrome "$work/im-monochrome/$n.png"
  "$python" bench/clipart_measure.py --peer pillow "$src" "$work/pillow/$n.png"
  n=$((n + 1))
done < "$work/sources"
"$python" bench/clipart_measure.py --sheet "$work" "$out" "${modes[@]}" im-monochrome pillow < "$work/sources"
echo "contact sheet: $out (rows: source, ${modes[*]}, im-monochrome, pillow)"
