#!/usr/bin/env python3
"""Draws the 32 x 32 application icon, qtRastavel.png, beside this script.

The icon is a small sunset landscape in the look of the pictures the program
makes: wide cells, one hue per band and sixteen luminance steps. Only the
standard library is needed: the PNG is written by hand.
"""
import colorsys
import math
import os
import struct
import zlib

SIZE = 32
CELL_WIDTH = 2
CELL_HEIGHT = 2
CORNER_RADIUS = 6.0


def luminance_step(value):
    """Rounds a brightness of 0..1 to one of the sixteen luminances."""
    return round(max(0.0, min(1.0, value)) * 15) / 15


def cell_colour(u, v):
    """Hue (0..1), saturation and brightness of the scene at u, v (0..1)."""
    sun_distance = math.hypot(u - 0.62, v - 0.40)
    ridge = 0.56 + 0.10 * math.sin(u * 7.0 + 0.6) + 0.05 * math.sin(u * 17.0)
    if v > 0.78:
        if abs(u - 0.62) < 0.30 - 0.9 * (v - 0.78) and int(v * 16) % 2 == 0:
            return 0.08, 0.80, 0.95 - 1.5 * (v - 0.78)
        return 0.62, 0.70, 0.30 + 0.25 * (1.0 - v) / 0.22
    if v > ridge:
        return 0.80, 0.50, 0.12 + 0.30 * (v - ridge)
    if sun_distance < 0.17:
        return 0.13, 0.75, 1.0
    return 0.64 + 0.42 * v / 0.60, 0.80, 0.30 + 0.65 * v / 0.60


def corner_alpha(x, y):
    """Coverage of pixel x, y by the icon's rounded square, 0..255."""
    inside = 0
    for sub_y in range(4):
        for sub_x in range(4):
            px = x + (sub_x + 0.5) / 4
            py = y + (sub_y + 0.5) / 4
            cx = min(max(px, CORNER_RADIUS), SIZE - CORNER_RADIUS)
            cy = min(max(py, CORNER_RADIUS), SIZE - CORNER_RADIUS)
            if math.hypot(px - cx, py - cy) <= CORNER_RADIUS:
                inside += 1
    return round(255 * inside / 16)


def pixel(x, y):
    cell_x = x // CELL_WIDTH
    cell_y = y // CELL_HEIGHT
    u = (cell_x + 0.5) / (SIZE // CELL_WIDTH)
    v = (cell_y + 0.5) / (SIZE // CELL_HEIGHT)
    hue, saturation, value = cell_colour(u, v)
    red, green, blue = colorsys.hsv_to_rgb(hue % 1.0, saturation, luminance_step(value))
    return bytes((round(red * 255), round(green * 255), round(blue * 255), corner_alpha(x, y)))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(rows):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def main():
    rows = [b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE)]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "qtRastavel.png")
    with open(path, "wb") as icon:
        icon.write(png(rows))


if __name__ == "__main__":
    main()
