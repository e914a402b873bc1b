#!/usr/bin/env python3
"""Writes the pictures scripts/compare-conversions converts on Linux and on
Windows: one of each lossless kind the decoders take (PNG interlaced and
with a palette and tRNS, GIF interlaced with a transparent colour, BMP of
8, 24 and 32 bits and RLE8, PGM and PPM; with Pillow, WebP and TIFF),
each a 97 x 61 drawing of rings and a gradient, so that the resampling and
the dither see varied levels. Usage: make_pictures.py FOLDER"""
import math
import struct
import sys
import zlib

W, H = 97, 61


def level(x, y):
    ring = int(math.hypot(x - W / 2, y - H / 2)) % 12 < 3
    return 0 if ring else (x * 255 // (W - 1) + y * 3) % 256


def rgb(x, y):
    g = level(x, y)
    return (g, (g + 40 * (x % 3)) % 256, 255 - g if y % 7 == 0 else g)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(ihdr, rows, extra=b""):
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def interlaced_png16():
    rows = []
    for x0, y0, dx, dy in ADAM7:
        if x0 >= W or y0 >= H:
            continue
        for y in range(y0, H, dy):
            rows.append(b"\0" + b"".join(struct.pack(">HHH", *(c * 256 + (x * 37) % 256 for c in rgb(x, y))) for x in range(x0, W, dx)))
    return png(struct.pack(">IIBBBBB", W, H, 16, 2, 0, 0, 1), rows)


def palette_png():
    palette = b"".join(bytes((k * 16, k * 16, 255 - k * 16)) for k in range(16))
    alphas = bytes(255 if k % 4 else k * 16 for k in range(16))
    rows = [b"\0" + bytes(level(x, y) // 16 for x in range(W)) for y in range(H)]
    return png(struct.pack(">IIBBBBB", W, H, 8, 3, 0, 0, 0), rows, chunk(b"PLTE", palette) + chunk(b"tRNS", alphas))


def lzw(indexes):
    """GIF LZW of 8-bit indexes: literal codes only, a clear code every 250
    so that the codes stay 9 bits wide."""
    clear, end = 256, 257
    codes = []
    for i, v in enumerate(indexes):
        if i % 250 == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    bits = 0
    count = 0
    out = bytearray()
    for c in codes:
        bits |= c << count
        count += 9
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 255)
    blocks = b"".join(bytes((len(out[i:i + 255]),)) + out[i:i + 255] for i in range(0, len(out), 255))
    return b"\x08" + blocks + b"\0"


def interlaced_gif():
    order = [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, H, step)]
    indexes = [level(x, y) for y in order for x in range(W)]
    table = b"".join(bytes((k, k, k)) for k in range(256))
    control = b"\x21\xf9\x04\x01\x00\x00\x07\x00"  # transparent colour 7
    return (b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF7, 0, 0) + table + control +
            b"\x2c" + struct.pack("<HHHHB", 0, 0, W, H, 0x40) + lzw(indexes) + b"\x3b")


def bmp(bits, rows, palette=b"", compression=0, masks=b""):
    header = 40
    offset = 14 + header + len(masks) + len(palette)
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", header, W, H, 1, bits, compression, len(data), 2835, 2835, len(palette) // 4, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + masks + palette + data


def pad(row):
    return row + b"\0" * (-len(row) % 4)


def bmp8():
    palette = b"".join(bytes((k, k, k, 0)) for k in range(256))
    return bmp(8, [pad(bytes(level(x, y) for x in range(W))) for y in reversed(range(H))], palette)


def bmp24():
    return bmp(24, [pad(b"".join(bytes(reversed(rgb(x, y))) for x in range(W))) for y in reversed(range(H))])


def bmp32():
    rows = [b"".join(bytes(reversed(rgb(x, y))) + bytes((255 - (x * 2) % 256,)) for x in range(W)) for y in reversed(range(H))]
    return bmp(32, rows)


def rle8():
    palette = b"".join(bytes((k, k, k, 0)) for k in range(256))
    code = bytearray()
    for y in reversed(range(H)):
        x = 0
        while x < W:
            v = level(x, y)
            n = 1
            while x + n < W and n < 255 and level(x + n, y) == v:
                n += 1
            code += bytes((n, v))
            x += n
        code += b"\0\0"
    code += b"\0\1"
    return bmp(8, [bytes(code)], palette, compression=1)


def pnm(kind, largest, samples):
    width = 2 if largest > 255 else 1
    body = b"".join(s.to_bytes(width, "big") for s in samples)
    return kind + b"\n# made by make_pictures.py\n%d %d\n%d\n" % (W, H, largest) + body


def main():
    folder = sys.argv[1]
    pictures = {
        "inter16.png": interlaced_png16(),
        "palette.png": palette_png(),
        "inter.gif": interlaced_gif(),
        "grey8.bmp": bmp8(),
        "rgb24.bmp": bmp24(),
        "rgba32.bmp": bmp32(),
        "rle8.bmp": rle8(),
        "grey.pgm": pnm(b"P5", 255, [level(x, y) for y in range(H) for x in range(W)]),
        "odd.pgm": pnm(b"P5", 1000, [level(x, y) * 1000 // 255 for y in range(H) for x in range(W)]),
        "deep.ppm": pnm(b"P6", 65535, [c * 257 for y in range(H) for x in range(W) for c in rgb(x, y)]),
    }
    for name, data in pictures.items():
        with open(f"{folder}/{name}", "wb") as f:
            f.write(data)
    # WebP and TIFF by Pillow (Debian python3-pil), when it is there: the
    # same RGB drawing as a lossless WebP (for the Linux build; Wine's WIC
    # has no WebP decoder) and an LZW TIFF, the grey one as a deflate TIFF.
    try:
        from PIL import Image
    except ImportError:
        return
    colour = Image.new("RGB", (W, H))
    colour.putdata([rgb(x, y) for y in range(H) for x in range(W)])
    grey = Image.new("L", (W, H))
    grey.putdata([level(x, y) for y in range(H) for x in range(W)])
    colour.save(f"{folder}/rgb.webp", lossless=True)
    colour.save(f"{folder}/rgb.tif", compression="tiff_lzw")
    grey.save(f"{folder}/grey.tif", compression="tiff_adobe_deflate")


if __name__ == "__main__":
    main()
