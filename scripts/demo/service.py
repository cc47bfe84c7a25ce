#!/usr/bin/env python3
"""service.py PORT LOG: a small sample QQ service on 127.0.0.1:PORT (0: any free port, said on
its first line of output) for `scripts/run --demo`, so that the tool can be tried without the
internet. It takes requests made directly and through a proxy (the whole address as target). It draws its sample pictures itself when it
starts, answers what the tool asks for, and writes one line per request to LOG.

  number 10000   an animated QQ Show picture (a waving figure, GIF), online
  number 12345   a still QQ Show picture (BMP), offline
  other numbers  no picture (the box turns white), offline
  /client/info/qq_pet_info.html?frienduin=N   a sample pet page for N
  /jixiong/                                   a sample fortune page
  /msgrd?...                                  a sample web chat page"""
import html
import http.server
import math
import struct
import sys
from urllib.parse import unquote_to_bytes

ONLINE, STILL = "10000", "12345"
WIDTH, HEIGHT = 138, 225

# One palette for every picture: a GIF frame indexes it, the BMP takes its colours.
PALETTE = [
    (255, 255, 255), (34, 26, 24), (255, 221, 188), (74, 46, 32), (232, 86, 76), (58, 92, 176),
    (52, 40, 36), (250, 170, 160), (196, 60, 64), (255, 236, 140), (90, 170, 90), (255, 255, 255),
]
SKY = [(176 + i * 5, 214 + i * 3, 246 + i) for i in range(8)]
SKY_BASE = len(PALETTE)
PALETTE += SKY
WHITE, EYE, SKIN, HAIR, SHIRT, TROUSERS, SHOE, CHEEK, MOUTH, STAR, GREEN_SHIRT, SHINE = range(12)


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def near_segment(x, y, ax, ay, bx, by, r):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - (ax + t * vx), y - (ay + t * vy)) <= r


def figure(phase, shirt):
    """The palette indices of one picture: a figure waving its right arm, phase 0..1."""
    angle = math.radians(-60 + 35 * math.sin(phase * 2 * math.pi))
    hand = (96 + 34 * math.cos(angle), 108 + 34 * math.sin(angle))
    twinkle = int(phase * 4) % 2
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            px, py = x + 0.5, y + 0.5
            c = SKY_BASE + min(7, y * 8 // HEIGHT)
            for sx, sy in ((20, 24), (116, 40), (28, 150)) if twinkle else ((112, 18), (18, 70)):
                if abs(px - sx) + abs(py - sy) <= 5:
                    c = STAR
            if near_segment(px, py, 62, 160, 58, 206, 8) or near_segment(px, py, 78, 160, 82, 206, 8):
                c = TROUSERS
            if inside_ellipse(px, py, 56, 210, 11, 6) or inside_ellipse(px, py, 84, 210, 11, 6):
                c = SHOE
            if near_segment(px, py, 46, 108, 34, 148, 6):
                c = SKIN
            if near_segment(px, py, 96, 108, *hand, 6):
                c = SKIN
            if 46 <= px <= 94 and 100 <= py <= 166 and inside_ellipse(px, py, 70, 134, 26, 40):
                c = shirt
            if inside_ellipse(px, py, 70, 66, 30, 32):
                c = SKIN
            if inside_ellipse(px, py, 70, 46, 32, 18) and py < 52:
                c = HAIR
            if inside_ellipse(px, py, 60, 66, 3.5, 4.5) or inside_ellipse(px, py, 80, 66, 3.5, 4.5):
                c = EYE
            if inside_ellipse(px, py, 52, 78, 5, 3) or inside_ellipse(px, py, 88, 78, 5, 3):
                c = CHEEK
            if inside_ellipse(px, py, 70, 82, 8, 4) and py > 82:
                c = MOUTH
            row.append(c)
        rows.append(row)
    return rows


def lzw_uncompressed(indices, min_code_size=7):
    """GIF image data whose codes are all literals: a clear code every so often keeps the code
    size at min_code_size + 1 bits, which every decoder reads."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    bits = min_code_size + 1
    codes = []
    for i, v in enumerate(indices):
        if i % ((1 << min_code_size) - 2) == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(end)
    acc = nbits = 0
    out = bytearray()
    for code in codes:
        acc |= code << nbits
        nbits += bits
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        blocks += bytes([len(out[i:i + 255])]) + out[i:i + 255]
    return bytes(blocks + b"\x00")


def gif(frames, delay):
    colours = PALETTE + [(0, 0, 0)] * (128 - len(PALETTE))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF6, 0, 0))
    out += bytes(v for c in colours for v in c)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for rows in frames:
        out += b"\x21\xF9\x04\x00" + struct.pack("<H", delay) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        out += lzw_uncompressed([v for row in rows for v in row])
    return bytes(out + b"\x3B")


def bmp(rows):
    stride = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for v in row:
            r, g, b = PALETTE[v]
            line += bytes((b, g, r))
        pixels += line + b"\x00" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 54) + header + pixels


PICTURES = {
    ONLINE: ("image/gif", gif([figure(i / 6, SHIRT) for i in range(6)], delay=12)),
    STILL: ("image/bmp", bmp(figure(0.25, GREEN_SHIRT))),
}


def page(title, body):
    return (f'<!DOCTYPE html><html><head><meta charset="utf-8"><title>{title}</title></head>'
            f'<body style="font-family: sans-serif; background: #fff8e8; margin: 16px">{body}'
            '<p style="color: #888">（示例页面，由 scripts/run --demo 的示例服务在本机提供。）</p>'
            '</body></html>').encode()


def pet_page(number):
    n = html.escape(number)
    return page("QQ宠物", f'''<h2>QQ宠物资料：{n}</h2>
<div style="display: flex; gap: 20px; align-items: center">
<div style="width: 120px; height: 120px; border-radius: 60px; background: #ffcc55;
 position: relative; box-shadow: 0 4px #d9a030">
 <div style="position: absolute; left: 32px; top: 42px; width: 14px; height: 18px;
  border-radius: 7px; background: #333"></div>
 <div style="position: absolute; left: 74px; top: 42px; width: 14px; height: 18px;
  border-radius: 7px; background: #333"></div>
 <div style="position: absolute; left: 44px; top: 78px; width: 32px; height: 12px;
  border-radius: 0 0 16px 16px; background: #e55"></div></div>
<table style="font-size: 15px"><tr><td>名字：</td><td>小企鹅</td></tr>
<tr><td>等级：</td><td>12 级</td></tr><tr><td>心情：</td><td>开心</td></tr>
<tr><td>主人：</td><td>{n}</td></tr></table></div>''')


FORTUNE = page("QQ号码吉凶", '''<h2>QQ号码吉凶测试</h2>
<p>请输入要测试的QQ号码：<input value="10000"> <button>测试</button></p>
<p>10000：<b style="color: #c00">大吉</b>，数理和谐，事事顺心。</p>''')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def answer(self, status, kind, body):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        # The tool sends its numbers as GBK bytes, unencoded; http.server read them as Latin-1.
        raw = self.path.encode("latin-1", "replace")
        # Through a proxy the target is the whole address (absolute form): its path is what counts.
        if raw[:7].lower() == b"http://":
            slash = raw.find(b"/", 7)
            raw = raw[slash:] if slash >= 0 else b"/"
        target = unquote_to_bytes(raw).decode("gbk", "replace")
        path, _, query = target.partition("?")
        parts = path.split("/")
        if len(parts) == 4 and parts[2:] == ["10", "00"]:
            kind, body = PICTURES.get(parts[1], ("text/plain", b""))
            return self.answer(200 if body else 404, kind, body or b"no picture")
        if path == "/getonline" and query.startswith("Type=1&"):
            number = query[len("Type=1&"):].removesuffix(":")
            return self.answer(200, "text/plain",
                               b"online[0]=1;" if number == ONLINE else b"online[0]=0;")
        if path == "/client/info/qq_pet_info.html" and query.startswith("frienduin="):
            return self.answer(200, "text/html; charset=utf-8", pet_page(query[len("frienduin="):]))
        if path == "/jixiong/":
            return self.answer(200, "text/html; charset=utf-8", FORTUNE)
        if path == "/msgrd":
            return self.answer(200, "text/html; charset=utf-8",
                               page("QQ在线聊天", f"<h2>QQ在线聊天</h2><p>{html.escape(query)}</p>"))
        self.answer(404, "text/plain", b"not found")

    def log_message(self, fmt, *args):
        with open(LOG, "a", encoding="utf-8") as log:
            log.write(f"{self.requestline}\n")


if __name__ == "__main__":
    port, LOG = int(sys.argv[1]), sys.argv[2]
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    except OSError as e:
        sys.exit(f"demo service: cannot listen on 127.0.0.1:{port}: {e.strerror}")
    print(f"demo service: listening on 127.0.0.1:{server.server_address[1]}", flush=True)
    server.serve_forever()
