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
}.items():
    seed("url_split_fuzz", name, text.encode("latin-1"))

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
