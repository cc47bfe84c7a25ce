#!/usr/bin/env python3
"""Draws the picture box's initial picture into initial.bmp: a cartoon figure standing on a light
blue background, 138 x 225 pixels, 24 bits per pixel (an uncompressed bottom-up BMP).

Plain Python, no imaging library: every pixel is the average of 3 x 3 samples, each taking the
colour of the topmost shape that covers it. Run it again after changing it."""
import math
import os
import struct

WIDTH, HEIGHT = 138, 225
SAMPLES = 3

SKY_TOP = (176, 216, 246)
SKY_BOTTOM = (214, 236, 252)
SKIN = (255, 221, 188)
HAIR = (74, 46, 32)
SHIRT = (232, 86, 76)
COLLAR = (255, 255, 255)
TROUSERS = (58, 92, 176)
SHOE = (52, 40, 36)
EYE = (34, 26, 24)
SHINE = (255, 255, 255)
CHEEK = (250, 170, 160)
MOUTH = (196, 60, 64)
SHADOW = (150, 190, 222)
STAR = (255, 236, 140)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def box(x0, y0, x1, y1, r=0.0):
    def inside(x, y):
        dx = max(x0 + r - x, 0.0, x - (x1 - r))
        dy = max(y0 + r - y, 0.0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def bar(ax, ay, bx, by, r):
    """A stroke of width 2r from (ax, ay) to (bx, by) with round ends (arms, legs)."""
    def inside(x, y):
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
        return math.hypot(x - (ax + t * vx), y - (ay + t * vy)) <= r
    return inside


def arc(cx, cy, r, width, start, end):
    """A ring segment between angles start..end (degrees, y pointing down), for the smile."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        a = math.degrees(math.atan2(y - cy, x - cx))
        return abs(d - r) <= width / 2 and start <= a <= end
    return inside


def trapezoid(top, bottom, y0, y1, cx):
    def inside(x, y):
        if not y0 <= y <= y1:
            return False
        half = (top + (bottom - top) * (y - y0) / (y1 - y0)) / 2
        return abs(x - cx) <= half
    return inside


def star(cx, cy, r):
    def inside(x, y):
        a = math.atan2(y - cy, x - cx)
        edge = r * (0.55 + 0.45 * math.cos(5 * a))
        return math.hypot(x - cx, y - cy) <= edge
    return inside


# Bottom of the stack first; later shapes cover earlier ones.
SHAPES = [
    (ellipse(69, 212, 40, 7), SHADOW),
    (star(22, 26, 9), STAR),
    (star(116, 44, 6), STAR),
    (star(120, 172, 5), STAR),
    # legs and shoes
    (bar(58, 168, 56, 202, 7), TROUSERS),
    (bar(80, 168, 82, 202, 7), TROUSERS),
    (ellipse(53, 207, 11, 6), SHOE),
    (ellipse(85, 207, 11, 6), SHOE),
    # arms behind the body, hands
    (bar(47, 102, 28, 140, 7), SHIRT),
    (bar(91, 102, 112, 136, 7), SHIRT),
    (ellipse(26, 145, 7, 7), SKIN),
    (ellipse(115, 140, 7, 7), SKIN),
    # body and trousers
    (trapezoid(44, 58, 92, 150, 69), SHIRT),
    (box(40, 146, 98, 172, 4), TROUSERS),
    (box(40, 146, 98, 151), (44, 70, 140)),  # belt
    (ellipse(69, 93, 12, 6), COLLAR),
    (box(63, 80, 75, 94, 3), SKIN),  # neck
    # head
    (ellipse(69, 48, 30, 22), HAIR),  # hair behind the head
    (ellipse(69, 56, 27, 28), SKIN),
    (ellipse(42, 58, 5, 7), SKIN),  # ears
    (ellipse(96, 58, 5, 7), SKIN),
    (ellipse(69, 34, 28, 14), HAIR),  # fringe
    (ellipse(52, 40, 10, 8), HAIR),
    (ellipse(86, 40, 10, 8), HAIR),
    (ellipse(58, 58, 4, 5.5), EYE),
    (ellipse(80, 58, 4, 5.5), EYE),
    (ellipse(59.5, 56, 1.5, 1.8), SHINE),
    (ellipse(81.5, 56, 1.5, 1.8), SHINE),
    (ellipse(51, 68, 5, 3.2), CHEEK),
    (ellipse(87, 68, 5, 3.2), CHEEK),
    (arc(69, 64, 9, 2.6, 25, 155), MOUTH),
]


def sky(y):
    t = y / HEIGHT
    return tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_BOTTOM))


def sample(x, y):
    for inside, colour in reversed(SHAPES):
        if inside(x, y):
            return colour
    return sky(y)


def pixel(px, py):
    total = [0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            for i in range(3):
                total[i] += c[i]
    n = SAMPLES * SAMPLES
    return tuple((v + n // 2) // n for v in total)


def bmp(width, height, rows):
    stride = (width * 3 + 3) // 4 * 4
    pixels = b"".join(
        bytes(v for r, g, b in rows[y] for v in (b, g, r)) + b"\0" * (stride - width * 3)
        for y in reversed(range(height)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


rows = [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "initial.bmp")
with open(out, "wb") as f:
    f.write(bmp(WIDTH, HEIGHT, rows))
