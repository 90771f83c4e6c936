#!/usr/bin/env python3
"""Packs PNG pictures into one Windows icon (.ico): OUT.ico IN.png... (each square, at most 256 px).

Windows reads PNG-compressed icon entries since Vista, so the pictures go in unchanged.
"""
import struct
import sys


def size_of(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        raise SystemExit("not a PNG picture")
    width, height = struct.unpack(">II", png[16:24])
    if width != height or width > 256:
        raise SystemExit(f"an icon picture must be square and at most 256 px, not {width}x{height}")
    return width


def main():
    out, pictures = sys.argv[1], sys.argv[2:]
    pngs = [open(p, "rb").read() for p in pictures]
    header = struct.pack("<HHH", 0, 1, len(pngs))
    entries, offset = b"", 6 + 16 * len(pngs)
    for png in pngs:
        side = size_of(png) % 256  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(pngs))


if __name__ == "__main__":
    main()
