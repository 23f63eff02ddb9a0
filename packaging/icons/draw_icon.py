#!/usr/bin/env python3
"""Draws the Zelvaro icon, a lit lyric line between two grey ones over a spectrum, as
zelvaro.svg and as PNGs of a few sizes, from one list of shapes (no SVG renderer
needed). Run it from this folder after changing a shape; the outputs are committed."""
import struct
import zlib

SIZE = 128
SKY = ((0x1D, 0x2B, 0x4A), (0x0B, 0x10, 0x20))
BARS = ((0x37, 0xC8, 0xB0), (0x1B, 0x6F, 0x8C))
GREY = (0x8A, 0x93, 0xA6)
LIT = (0xFF, 0xD2, 0x4A)
# x, y, width, height, corner radius, fill (a colour, or a top-to-bottom gradient
# spanning the shape), opacity.
SHAPES = [(4, 4, 120, 120, 22, SKY, 1.0)]
SHAPES += [(16 + 14 * i, 112 - h, 10, h, 2, BARS, 0.85)
           for i, h in enumerate([20, 32, 24, 40, 28, 36, 22])]
SHAPES += [(30, 22, 68, 8, 4, GREY, 1.0), (18, 40, 92, 12, 6, LIT, 1.0),
           (26, 60, 76, 8, 4, GREY, 1.0)]


def hexcolour(c):
    return "#%02x%02x%02x" % c


def svg():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
           f'viewBox="0 0 {SIZE} {SIZE}">', "  <defs>"]
    for name, (top, bottom) in (("sky", SKY), ("bars", BARS)):
        out += [f'    <linearGradient id="{name}" x1="0" y1="0" x2="0" y2="1">',
                f'      <stop offset="0" stop-color="{hexcolour(top)}"/>',
                f'      <stop offset="1" stop-color="{hexcolour(bottom)}"/>',
                "    </linearGradient>"]
    out.append("  </defs>")
    for x, y, w, h, r, fill, alpha in SHAPES:
        paint = {SKY: "url(#sky)", BARS: "url(#bars)"}.get(fill) or hexcolour(fill)
        opacity = "" if alpha == 1.0 else f' opacity="{alpha}"'
        out.append(f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" '
                   f'fill="{paint}"{opacity}/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def inside(px, py, x, y, w, h, r):
    if not (x <= px <= x + w and y <= py <= y + h):
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def png(size, samples=4):
    scale = SIZE / size
    rows = []
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(samples):
                for si in range(samples):
                    px = (i + (si + 0.5) / samples) * scale
                    py = (j + (sj + 0.5) / samples) * scale
                    rgb, a = (0.0, 0.0, 0.0), 0.0
                    for x, y, w, h, r, fill, alpha in SHAPES:
                        if not inside(px, py, x, y, w, h, r):
                            continue
                        if isinstance(fill[0], tuple):
                            t = (py - y) / h
                            fill = tuple(fill[0][k] * (1 - t) + fill[1][k] * t for k in range(3))
                        rgb = tuple(fill[k] * alpha + rgb[k] * (1 - alpha) for k in range(3))
                        a = alpha + a * (1 - alpha)
                    for k in range(3):
                        acc[k] += rgb[k] * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            colour = [int(round(acc[k] / acc[3])) if acc[3] else 0 for k in range(3)]
            row += bytes(colour + [int(round(alpha * 255))])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open("zelvaro.svg", "w") as f:
        f.write(svg())
    for size in (32, 48, 64, 128, 256):
        with open(f"zelvaro-{size}.png", "wb") as f:
            f.write(png(size))
