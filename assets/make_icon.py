#!/usr/bin/env python3
"""Draws the program's icon, a magnifying glass over the outline of a person: icon.png (32 x 32)
and the same as icon.ico (embedded in the binary and used by every window), icons/<N>x<N>.png
for the desktop's icon theme and icons/scalable.svg, all from one list of shapes.

Plain Python, no imaging library: each shape is a signed distance (negative inside), and a pixel
takes as much of a shape's colour as the shape covers of it, which gives smooth edges at every
size. The PNG files are written by hand. Run it again after changing it."""
import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
HERE = os.path.dirname(os.path.abspath(__file__))

LENS = (0.42, 0.42)
RIM = (28, 68, 156)


def circle(cx, cy, r):
    return {"kind": "circle", "c": (cx, cy), "r": r}


def capsule(ax, ay, bx, by, r):
    return {"kind": "capsule", "a": (ax, ay), "b": (bx, by), "r": r}


def clipped(shape, clip):
    return dict(shape, clip=clip)


# Bottom to top; coordinates and sizes are fractions of the icon's side, y downwards.
SHAPES = [
    (capsule(0.62, 0.62, 0.87, 0.87, 0.085), (122, 74, 30), 1.0),    # handle
    (circle(*LENS, 0.34), RIM, 1.0),                                  # rim
    (circle(*LENS, 0.265), (176, 218, 255), 1.0),                     # glass
    (circle(0.42, 0.355, 0.085), RIM, 1.0),                           # head
    (clipped(circle(0.42, 0.62, 0.15), circle(*LENS, 0.265)), RIM, 1.0),  # shoulders
    (circle(0.30, 0.28, 0.04), (255, 255, 255), 0.85),                # shine on the glass
]


def distance(shape, x, y):
    if shape["kind"] == "circle":
        d = math.hypot(x - shape["c"][0], y - shape["c"][1]) - shape["r"]
    else:
        (ax, ay), (bx, by) = shape["a"], shape["b"]
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
        d = math.hypot(x - (ax + t * vx), y - (ay + t * vy)) - shape["r"]
    if "clip" in shape:
        d = max(d, distance(shape["clip"], x, y))
    return d


def render(size):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            x, y = (px + 0.5) / size, (py + 0.5) / size
            r = g = b = a = 0.0  # premultiplied
            for shape, colour, alpha in SHAPES:
                # Coverage of the pixel: the distance in pixels from the edge, over one pixel.
                cover = max(0.0, min(1.0, 0.5 - distance(shape, x, y) * size)) * alpha
                if cover == 0.0:
                    continue
                r = colour[0] * cover + r * (1 - cover)
                g = colour[1] * cover + g * (1 - cover)
                b = colour[2] * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            if a == 0.0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(v / a) for v in (r, g, b)) + (round(a * 255),))
        rows.append(row)
    return rows


def png(size, rows):
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    unit = 256
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<svg xmlns="http://www.w3.org/2000/svg" width="{unit}" height="{unit}" '
           f'viewBox="0 0 {unit} {unit}">']
    clips = 0

    def element(shape, extra):
        if shape["kind"] == "circle":
            cx, cy = (v * unit for v in shape["c"])
            return f'<circle cx="{cx:g}" cy="{cy:g}" r="{shape["r"] * unit:g}"{extra}/>'
        (ax, ay), (bx, by) = ((v * unit for v in p) for p in (shape["a"], shape["b"]))
        return (f'<line x1="{ax:g}" y1="{ay:g}" x2="{bx:g}" y2="{by:g}" '
                f'stroke-width="{2 * shape["r"] * unit:g}" stroke-linecap="round"{extra}/>')

    for shape, colour, alpha in SHAPES:
        paint = "#%02x%02x%02x" % colour
        attr = "stroke" if shape["kind"] == "capsule" else "fill"
        extra = f' {attr}="{paint}"' + (f' opacity="{alpha:g}"' if alpha < 1 else "")
        if "clip" in shape:
            clips += 1
            out.append(f'<clipPath id="clip{clips}">{element(shape["clip"], "")}</clipPath>')
            extra += f' clip-path="url(#clip{clips})"'
        out.append(element(shape, extra))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def ico(size, rows):
    """The 32 x 32 rendition as an icon file, which the program reads with its own decoder (so no
    image plugin is probed at start): one 32-bpp entry, rows bottom-up in B, G, R, A, then the
    AND mask (set where the picture is transparent)."""
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = (size + 31) // 32 * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    dib = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                      0, 0, 0, 0) + pixels + mask
    return (struct.pack("<HHH", 0, 1, 1)
            + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(dib), 22) + dib)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


for size in SIZES:
    image = png(size, render(size))
    write(os.path.join(HERE, "icons", f"{size}x{size}.png"), image)
    if size == 32:
        write(os.path.join(HERE, "icon.png"), image)
        write(os.path.join(HERE, "icon.ico"), ico(size, render(size)))
write(os.path.join(HERE, "icons", "scalable.svg"), svg().encode())
