#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Every seed is made here from plain rules. The folders also keep inputs the
fuzzers found that reach new code (found-*, from `-merge=1` of long runs), and
would keep any input that once failed (crash-*)."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(data))


def name(text, fill=0):
    raw = text.encode("latin-1")[:16]
    return raw + bytes([fill]) * (16 - len(raw))


rng = random.Random(2026)

for i, rec in enumerate([name("PIC A1", 32), name("PIC-B9"), b"PIC\0C5" + bytes(10), name("PIC Z1", 32),
                         name("Cat & Dog"), name("HAPPY BIRTHDAY", 32), bytes(16), b" " * 16,
                         name("caf\xe9"), name("ABCDEFGHIJKLMNOP"), b"PIC A1\xe9" + b" " * 9]):
    put("picture_name", "seed-%02d" % i, rec)

runs = [[0x85], [0xC5], [0x80, 0x80], [0x80, 0xC0, 0x80], [0xFF] * 127, [0x80] * 64,
        [0xFF] * 676, [rng.randrange(256) for _ in range(300)],
        [rng.choice([0xC0, 0xC1]) for _ in range(200)], [0xC0, 0x85], [0xC3]]
for i, data in enumerate(runs):
    put("run_code", "seed-%02d" % i, data)


def library(graphics, names, with_names=True):
    data = b"".join(graphics)
    head = len(data) | (0 if with_names else 0x8000)
    return bytes([head & 0xFF, head >> 8]) + data + b"".join(names)


blank, full = bytes(572), b"\xff" * 572
noise = lambda: bytes(rng.randrange(256) for _ in range(572))
put("conversion", "seed-00-empty", library([], []))
put("conversion", "seed-01-one", library([noise()], [name("flower")]))
put("conversion", "seed-02-ten", library([noise() for _ in range(10)],
                                         [name("g%d" % i) for i in range(10)]))
put("conversion", "seed-03-no-names", library([blank, full, noise()], [], with_names=False))
put("conversion", "seed-04-fragment", library([noise()], [name("a"), b"xyz"])[:-1] + bytes(100))
put("conversion", "seed-05-sheet-names", library([noise() for _ in range(10)],
                                                 [name("set.a"), name("SET B"), name(""), name("."),
                                                  name(".."), name("x.rag"), name("X")]))
put("conversion", "seed-06-same-stem", library([noise(), noise()], [name("ABCDEFGHIJKLM"),
                                                                   name("ABCDEFGHIJKXY")]))
