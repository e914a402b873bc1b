#!/usr/bin/python3
"""What survives of a picture in an 88 x 52 graphic: the measure of
bench/clipart_runs.sh, for pelnor-make's modes and for the peers.

  clipart_measure.py SAMPLE WORK MODE...   print one line a mode
  clipart_measure.py --peer NAME SRC OUT  make a peer's graphic (pillow)
  clipart_measure.py --box SRC            the box, as pelnor-make fits it
  clipart_measure.py --sheet WORK OUT MODE...  a contact sheet, one row a mode

WORK/MODE/N.DAT holds picture N's 572-byte graphic from pelnor-make, or
WORK/MODE/N.png a peer's box-sized monochrome picture. See bench/NOTES.md.
"""
import sys

import numpy as np
from PIL import Image

W, H = 88, 52
EDGE = 48   # levels: a darkest pixel this far below the paper near it is a visible line or edge
NEAR = 24   # levels below white: something is drawn there


def box_of(width, height):
    """fit_box for --fit print: a graphic pixel is 2 x 3 printer dots."""
    if (width, height) == (W, H):
        return 0, 0, W, H

    def rounded(num, den):
        return max(1, (2 * num + den) // (2 * den))
    if H * 3 * width <= W * 2 * height:
        h, w = H, rounded(H * 3 * width, 2 * height)
    else:
        w, h = W, rounded(W * 2 * height, 3 * width)
    return (W - w) // 2, (H - h) // 2, w, h


def on_white(path):
    image = Image.open(path)
    image.load()
    rgba = image.convert('RGBA')
    white = Image.new('RGBA', rgba.size, (255, 255, 255, 255))
    return Image.alpha_composite(white, rgba).convert('RGB')


def linear(levels):
    c = levels / 255.0
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def encoded(lin):
    lin = np.clip(lin, 0, 1)
    return 255 * np.where(lin <= 0.0031308, lin * 12.92, 1.055 * lin ** (1 / 2.4) - 0.055)


def reference(path):
    """The source at the graphic's size: each cell's mean linear grey, and
    its darkest and lightest level."""
    rgb = np.asarray(on_white(path), dtype=np.float64)
    lin = linear(rgb) @ np.array([0.2126, 0.7152, 0.0722])
    height, width = lin.shape
    bx, by, bw, bh = box_of(width, height)
    mean = np.asarray(Image.fromarray(lin.astype(np.float32), 'F').resize((bw, bh), Image.BOX), dtype=np.float64)
    level = encoded(lin)
    rows = (np.arange(bh) * height) // bh
    cols = (np.arange(bw) * width) // bw
    darkest = np.minimum.reduceat(np.minimum.reduceat(level, rows, axis=0), cols, axis=1)
    lightest = np.maximum.reduceat(np.maximum.reduceat(level, rows, axis=0), cols, axis=1)
    return (bx, by, bw, bh), mean, darkest, lightest, level.max() - level.min()


def around(a, fn):
    """fn over each cell's 3 x 3 neighbourhood."""
    p = np.pad(a, 1, mode='edge')
    stack = [p[dy:dy + a.shape[0], dx:dx + a.shape[1]] for dy in range(3) for dx in range(3)]
    return fn(np.stack(stack), axis=0)


def blurred(a):
    """Seen at the printed size: a Gaussian of one pixel's height, 1.5 of its
    width (a pixel is 2 x 3 dots), so round on paper."""
    def kernel(sigma):
        x = np.arange(-4, 5)
        k = np.exp(-x * x / (2 * sigma * sigma))
        return k / k.sum()
    p = np.pad(a, 4, mode='edge')
    p = np.apply_along_axis(lambda r: np.convolve(r, kernel(1.5), 'valid'), 1, p)
    p = np.apply_along_axis(lambda c: np.convolve(c, kernel(1.0), 'valid'), 0, p)
    return p


def graphic_of(work, mode, n, box):
    """Ink (True) inside the box, or None when no graphic was made."""
    bx, by, bw, bh = box
    try:
        data = open(f'{work}/{mode}/{n}.DAT', 'rb').read()
        bits = np.unpackbits(np.frombuffer(data[:572], dtype=np.uint8)).reshape(H, W).astype(bool)
        return bits[by:by + bh, bx:bx + bw]
    except FileNotFoundError:
        pass
    try:
        image = Image.open(f'{work}/{mode}/{n}.png').convert('L').resize((bw, bh), Image.NEAREST)
        return np.asarray(image) < 128
    except FileNotFoundError:
        return None


def measure(sample, work, modes):
    paths = [line.strip() for line in open(sample) if line.strip()]
    refs = []
    for path in paths:
        try:
            refs.append(reference(path))
        except Exception:  # a picture Pillow cannot read is left out for every mode alike
            refs.append(None)
    print(f'{"mode":14} {"outline F":>9} {"recall":>7} {"precision":>9} {"tone err":>8} {"lighter":>8} {"blank":>6} {"missing":>7}')
    for mode in modes:
        recalls, precisions, tones, shifts, blank, missing = [], [], [], [], 0, 0
        for n, ref in enumerate(refs):
            if ref is None:
                continue
            box, mean, darkest, lightest, span = ref
            ink = graphic_of(work, mode, n, box)
            if ink is None or ink.shape != mean.shape:
                missing += 1
                continue
            if span >= 8 and not ink.any():
                blank += 1
            # A line or outline thinner than a cell: its darkest pixel well
            # below the paper near it, yet the cell's mean on the light side.
            paper = around(lightest, np.max)
            edges = (darkest <= paper - EDGE) & (encoded(mean) > (darkest + paper) / 2)
            if edges.any():
                recalls.append((around(ink, np.max) & edges).sum() / edges.sum())
            drawn = around(darkest, np.min) <= 255 - NEAR
            if ink.any():
                precisions.append((ink & drawn).sum() / ink.sum())
            seen = blurred(np.where(ink, 0.0, 1.0)) - blurred(mean)
            tones.append(np.abs(seen).mean())
            shifts.append(seen.mean())
        r, p = np.mean(recalls), np.mean(precisions)
        f = 2 * p * r / (p + r)
        print(f'{mode:14} {f:9.3f} {r:7.3f} {p:9.3f} {np.mean(tones):8.3f} {np.mean(shifts):+8.3f} {blank:6d} {missing:7d}')


def pillow_peer(src, out):
    """Pillow as a user would reach for it: on white, grey, resized to the
    box (its default filter), then convert('1'), Floyd-Steinberg."""
    image = on_white(src).convert('L')
    _, _, bw, bh = box_of(*image.size)
    image.resize((bw, bh)).convert('1').save(out)


def sheet(work, out, modes, sources):
    """One row a mode (the first row the sources at the graphic's size),
    each graphic drawn at 2 x 3 dots a pixel, 4 dots apart."""
    cell_w, cell_h, gap = W * 2, H * 3, 4
    rows = len(modes) + 1
    canvas = Image.new('L', (gap + len(sources) * (cell_w + gap), gap + rows * (cell_h + gap)), 160)
    for i, src in enumerate(sources):
        x = gap + i * (cell_w + gap)
        picture = on_white(src).convert('L')
        bx, by, bw, bh = box_of(*picture.size)
        frame = Image.new('L', (cell_w, cell_h), 255)
        frame.paste(picture.resize((bw * 2, bh * 3), Image.LANCZOS), (bx * 2, by * 3))
        canvas.paste(frame, (x, gap))
        for j, mode in enumerate(modes):
            ink = np.zeros((H, W), dtype=bool)
            inside = graphic_of(work, mode, i, (bx, by, bw, bh))
            if inside is not None:
                ink[by:by + bh, bx:bx + bw] = inside
            image = Image.fromarray(np.where(ink, 0, 255).astype(np.uint8), 'L').resize((cell_w, cell_h), Image.NEAREST)
            canvas.paste(image, (x, gap + (j + 1) * (cell_h + gap)))
    canvas.save(out, optimize=True)


if __name__ == '__main__':
    if sys.argv[1] == '--peer':
        pillow_peer(sys.argv[3], sys.argv[4])
    elif sys.argv[1] == '--box':
        image = Image.open(sys.argv[2])
        print(*box_of(*image.size))
    elif sys.argv[1] == '--sheet':
        sources = [line.strip() for line in sys.stdin if line.strip()]
        sheet(sys.argv[2], sys.argv[3], sys.argv[4:], sources)
    else:
        measure(sys.argv[1], sys.argv[2], sys.argv[3:])
