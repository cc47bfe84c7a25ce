#!/usr/bin/env python3
"""Draws the program's 32 x 32 icon (a magnifying glass over a blue disc) into icon.png.

Plain Python, no imaging library: the PNG is written by hand. Run it again after changing it."""
import math
import os
import struct
import zlib

SIZE = 32


def pixel(x, y):
    cx, cy = 13.0, 13.0
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    # Handle: a thick diagonal bar from the lens to the lower right corner.
    t = ((x + 0.5 - cx) + (y + 0.5 - cy)) / 2.0
    off = abs((x + 0.5 - cx) - (y + 0.5 - cy)) / math.sqrt(2)
    if 8.5 < t * math.sqrt(2) < 20 and off < 2.6:
        return (110, 70, 20, 255)
    if d < 8.0:
        return (120, 190, 255, 255)  # glass
    if d < 11.0:
        return (30, 60, 150, 255)  # rim
    return (0, 0, 0, 0)


def png(width, height, rows):
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icon.png")
with open(out, "wb") as f:
    f.write(png(SIZE, SIZE, rows))
