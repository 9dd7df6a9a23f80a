#!/usr/bin/env python3
"""Draws the tray icon (64 x 64 RGBA PNG) and writes it as a C++ byte array.

A dark rounded tile with an orange ring open to the right (a "C") and a
teal dot in its mouth, edges anti-aliased by 4 x 4 supersampling. Run it
from the project root to rewrite frontend/desktop/tray_icon.cpp.
"""
import math
import struct
import sys
import zlib

SIZE = 64
SUB = 4


def coverage(x, y, inside):
    hits = 0
    for sy in range(SUB):
        for sx in range(SUB):
            if inside(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB):
                hits += 1
    return hits / (SUB * SUB)


def in_tile(px, py):
    r = 12.0
    lo, hi = 2.0, 62.0
    cx = min(max(px, lo + r), hi - r)
    cy = min(max(py, lo + r), hi - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r and lo <= px <= hi and lo <= py <= hi


def in_ring(px, py):
    dx, dy = px - 32.0, py - 32.0
    d = math.hypot(dx, dy)
    if not 15.0 <= d <= 23.0:
        return False
    angle = math.degrees(math.atan2(dy, dx))
    return abs(angle) >= 42.0


def in_dot(px, py):
    return (px - 43.0) ** 2 + (py - 32.0) ** 2 <= 4.5 ** 2


def blend(dst, src, a):
    out_a = a + dst[3] * (1 - a)
    if out_a <= 0:
        return (0, 0, 0, 0)
    rgb = tuple((src[i] * a + dst[i] * dst[3] * (1 - a)) / out_a for i in range(3))
    return rgb + (out_a,)


def pixel(x, y):
    c = (0.0, 0.0, 0.0, 0.0)
    t = coverage(x, y, in_tile)
    if t:
        # A gentle top-to-bottom shade on the tile.
        # A gentle diagonal shade on the tile, with faint scan lines.
        shade = 1.0 - 0.35 * (y / SIZE) - 0.15 * (x / SIZE)
        if y % 2:
            shade *= 0.9
        c = blend(c, (30 * shade + 10, 44 * shade + 12, 62 * shade + 16), t)
    r = coverage(x, y, in_ring)
    if r:
        # Warmer at the top, running round the ring.
        angle = math.atan2(y + 0.5 - 32.0, x + 0.5 - 32.0)
        warm = 0.5 + 0.3 * (1 - y / SIZE) + 0.2 * math.sin(angle * 2)
        # The ring's inner edge a little darker than its outer one.
        depth = (math.hypot(x + 0.5 - 32.0, y + 0.5 - 32.0) - 15.0) / 8.0
        c = blend(c, (220 + 30 * depth, 100 + 80 * warm + 20 * depth, 30 + 20 * depth), r)
    d = coverage(x, y, in_dot)
    if d:
        # The dot lit from its upper left.
        glow = max(0.0, 1.0 - math.hypot(x + 0.5 - 41.5, y + 0.5 - 30.5) / 6.0)
        c = blend(c, (60 + 150 * glow, 200 + 50 * glow, 190 + 60 * glow), d)
    return bytes(int(round(v)) for v in c[:3]) + bytes([int(round(c[3] * 255))])


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    raw = b"".join(b"\x00" + b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE))
    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    bkgd = struct.pack(">HHH", 255, 255, 255)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"bKGD", bkgd) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    data = png()
    lines = []
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join("0x%02X" % b for b in data[i:i + 16]) + ",")
    out = sys.argv[1] if len(sys.argv) > 1 else "frontend/desktop/tray_icon.cpp"
    with open(out, "w") as f:
        f.write("// The tray icon: a 64 x 64 RGBA PNG drawn by scripts/make_tray_icon.py.\n")
        f.write('#include "desktop/tray_icon.h"\n\nnamespace cx {\nnamespace platform {\nnamespace tray {\n\n')
        f.write("const unsigned char kIcon[] = {\n" + "\n".join(lines) + "\n};\n")
        f.write("const size_t kIconSize = sizeof(kIcon);\n\n")
        f.write("}  // namespace tray\n}  // namespace platform\n}  // namespace cx\n")
    print(out, len(data), "bytes")


if __name__ == "__main__":
    main()
