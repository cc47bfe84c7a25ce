#!/usr/bin/env python3
"""Writes small seed inputs for each fuzz target into OUT/<target>/: files of our own making."""
import os
import sys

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
