#!/usr/bin/env python3
"""Writes small seed inputs for each fuzz target into OUT/<target>/, all of our own making: the
pictures are drawn by ImageMagick's convert from plain colours and gradients, the rest are
written out here."""
import os
import shutil
import subprocess
import sys
import tempfile

out = sys.argv[1]


def seed(target, name, data):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


seed("presence_reply_fuzz", "online", b"online[0]=1;")
seed("presence_reply_fuzz", "online_nul", b"online[0]=1;\0junk")
seed("presence_reply_fuzz", "offline", b"online[0]=0;")
seed("presence_reply_fuzz", "newline", b"online[0]=1;\n")

for name, text in {
    "show": "http://qqshow-user.tencent.com/123/10/00",
    "presence": "http://webpresence.qq.com/getonline?Type=1&123:",
    "empty_number": "http://webpresence.qq.com/getonline?Type=1&:",
    "dots": "http://h/a/./b/../c/%2e/?q=1#frag",
    "creds_port": "https://user:pw@[::1]:8443/x y/\xba\xc5",
    "redirect_rel": "http://h:81/a/b?c\n../d?e",
    "redirect_abs": "http://h/a\nhttps://other/z",
    "redirect_ftp": "http://h/a\nftp://h/file",
    "redirect_scheme_rel": "http://h/a\n//x.example/p",
    "redirect_raw": "http://h:81/a/b?c\n../x y/\xd6\xd0?q#f",
    "redirect_creds": "http://h/a\nhttps://u:p@[::1]:8443/z",
}.items():
    seed("url_split_fuzz", name, text.encode("latin-1"))

for name, text in {
    "all": b"# hosts\npresence-host = 127.0.0.1:8080\nshow-host=[::1]:80\nportal-host = pet.example\n"
           b"space-domain = localhost:9\nchat-host = c.example\nmaker-site = m.example\n"
           b"maker-number = 10000\nfortune-url = https://f.example/jixiong/\n",
    "bad": b"\xef\xbb\xbfpresence-host = a b\r\nshow-host = http://x\ngarbage\nshow-host = y:0\n",
}.items():
    seed("settings_file_fuzz", name, text)



def bmp(width, height, bpp, compression, pixels, palette=b"", masks=b""):
    """A BMP with a 40-byte info header; masks and palette follow it."""
    import struct
    offset = 14 + 40 + len(masks) + len(palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, len(pixels),
                         2835, 2835, len(palette) // 4, 0)
    return (b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + masks +
            palette + pixels)


grey16 = b"".join(bytes([i * 17, i * 17, i * 17, 0]) for i in range(16))
seed("bmp_fuzz", "rle4.bmp", bmp(8, 2, 4, 2, bytes([4, 0x12, 0, 2, 2, 0, 0, 0, 3, 0x34, 0, 1]), grey16))
seed("bmp_fuzz", "rle8_delta.bmp", bmp(4, 3, 8, 1, bytes([2, 5, 0, 2, 1, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 1]),
                                         grey16))
seed("bmp_fuzz", "bitfields565.bmp", bmp(2, 2, 16, 3, bytes([0x1F, 0xF8, 0xE0, 0x07, 0x00, 0xF8, 0xFF, 0xFF]),
                                           masks=bytes([0, 0xF8, 0, 0, 0xE0, 7, 0, 0, 0x1F, 0, 0, 0])))
seed("bmp_fuzz", "bitfields32.bmp", bmp(2, 1, 32, 3, bytes([1, 2, 3, 4, 5, 6, 7, 8]),
                                          masks=bytes([0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0])))
for name in ("rle4.bmp", "rle8_delta.bmp", "bitfields565.bmp", "bitfields32.bmp"):
    with open(os.path.join(out, "bmp_fuzz", name), "rb") as f:
        seed("sniff_fuzz", name, f.read())


def lzw(indices, min_code_size, clear_when_full):
    """GIF LZW codes packed LSB first; with a full table, a clear code or none (deferred)."""
    clear = 1 << min_code_size
    table, nxt, codes = {}, clear + 2, [clear]
    w = indices[0]
    for c in indices[1:]:
        if (w, c) in table:
            w = table[(w, c)]
            continue
        codes.append(w)
        if nxt < 4096:
            table[(w, c)] = nxt
            nxt += 1
        elif clear_when_full:
            codes.append(clear)
            table, nxt = {}, clear + 2
        w = c
    codes += [w, clear + 1]
    size, nxt, first, bits, held, packed = min_code_size + 1, clear + 2, True, 0, 0, bytearray()
    for code in codes:
        bits |= code << held
        held += size
        while held >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            held -= 8
        if code == clear:
            size, nxt, first = min_code_size + 1, clear + 2, True
        elif not first and nxt < 4096:
            nxt += 1
            if nxt == 1 << size and size < 12:
                size += 1
        else:
            first = False
    if held:
        packed.append(bits & 0xFF)
    return bytes(packed)


def gif(width, height, min_code_size, data):
    """A frame of the given data, then an interlaced 2 x 2 one that restores what was under it."""
    import struct
    second = lzw([1, 2, 3, 1], 2, True)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    palette = b"".join(bytes([i, 255 - i, i // 2]) for i in range(256))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0) + palette +
            b"\x21\xf9\x04\x04\x01\x00\x00\x00" +
            b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes([min_code_size]) + blocks +
            b"\x00" + b"\x21\xf9\x04\x08\x01\x00\x00\x00" +
            b"," + struct.pack("<HHHHB", 1, 1, 2, 2, 0x40) + b"\x02" + bytes([len(second)]) + second +
            b"\x00;")


noise, state = [], 12345
for _ in range(64 * 64):
    state = (state * 1103515245 + 12345) & 0xFFFFFFFF
    noise.append(state >> 24)
for name, clear_when_full in (("deferred_clear.gif", False), ("clear_when_full.gif", True)):
    data = lzw(noise, 8, clear_when_full)
    seed("gif_fuzz", name, gif(64, 64, 8, data))
    seed("sniff_fuzz", name, gif(64, 64, 8, data))
    seed("lzw_fuzz", name, bytes([8, 0x00, 0x10]) + data)
seed("lzw_fuzz", "small", bytes([2, 4, 0]) + lzw([0, 1, 2, 0], 2, True))
wide = lzw(noise, 11, True)  # 12-bit codes from the first one
seed("gif_fuzz", "code_size_11.gif", gif(64, 64, 11, wide))
seed("lzw_fuzz", "code_size_11", bytes([11, 0x00, 0x10]) + wide)

convert = shutil.which("convert")
if convert is None:
    sys.exit("make_seeds: ImageMagick's convert is missing; picture seeds not made")

pictures = {
    # target: [(file name, convert arguments before the output name)]
    "bmp_fuzz": [
        ("rgb24.bmp", ["-size", "7x5", "gradient:red-blue", "-type", "TrueColor"], "BMP3:"),
        ("pal8.bmp", ["-size", "9x4", "gradient:white-green", "-colors", "16", "-type", "Palette"], "BMP3:"),
        ("rle8.bmp", ["-size", "16x8", "xc:yellow", "-colors", "4", "-compress", "RLE"], "BMP3:"),
        ("mono.bmp", ["-size", "13x3", "pattern:checkerboard", "-monochrome"], "BMP3:"),
        ("argb.bmp", ["-size", "4x4", "xc:rgba(10,20,30,0.5)"], "BMP:"),
    ],
    "jpeg_fuzz": [
        ("base.jpg", ["-size", "16x16", "gradient:red-blue"], "JPG:"),
        ("prog.jpg", ["-size", "24x8", "plasma:fractal", "-seed", "1", "-interlace", "JPEG"], "JPG:"),
        ("grey.jpg", ["-size", "8x8", "gradient:", "-colorspace", "Gray"], "JPG:"),
        ("cmyk.jpg", ["-size", "8x8", "xc:orange", "-colorspace", "CMYK"], "JPG:"),
    ],
    "icon_fuzz": [
        ("two.ico", ["-size", "32x32", "xc:red", "(", "-size", "16x16", "xc:blue", ")"], "ICO:"),
        ("one.cur", ["-size", "32x32", "xc:green"], "CUR:"),
        ("three.ico", ["-size", "48x48", "xc:green", "(", "-size", "32x32", "xc:red", ")",
                       "(", "-size", "16x16", "xc:blue", ")"], "ICO:"),
        ("png_entry.ico", ["-size", "256x256", "gradient:red-blue", "(", "-size", "32x32", "xc:red", ")"],
         "ICO:"),
    ],
    "gif_fuzz": [
        ("still.gif", ["-size", "5x5", "xc:red"], "GIF:"),
        ("anim.gif", ["-delay", "0", "-dispose", "Background", "-size", "6x4", "xc:red",
                      "-size", "3x2", "xc:none", "-size", "6x4", "xc:blue", "-loop", "3"], "GIF:"),
    ],
    "pcx_fuzz": [
        ("pal.pcx", ["-size", "9x5", "gradient:red-blue", "-colors", "200", "-type", "Palette"], "PCX:"),
        ("mono.pcx", ["-size", "11x3", "pattern:checkerboard", "-monochrome"], "PCX:"),
    ],
}
with tempfile.TemporaryDirectory() as tmp:
    for target, files in pictures.items():
        for name, args, prefix in files:
            path = os.path.join(tmp, name)
            subprocess.run([convert, *args, prefix + path], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(path, "rb") as f:
                data = f.read()
            seed(target, name, data)
            seed("sniff_fuzz", name, data)

# The same directories as cursors (type 2): ImageMagick writes only one entry to a CUR.
for name in ("two.ico", "three.ico"):
    with open(os.path.join(out, "icon_fuzz", name), "rb") as f:
        data = bytearray(f.read())
    data[2] = 2
    seed("icon_fuzz", name.replace(".ico", ".cur"), bytes(data))
