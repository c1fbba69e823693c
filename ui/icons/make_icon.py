#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's icon, 32 x 32 in 16 colours, into sieveline-32.png.

A white sheet with rows of capital letters of falling size, under a
magnifying glass with a magenta handle. Run it again after changing the
drawing; it needs nothing beyond the standard library.
"""
import struct
import sys
import zlib

W = H = 32

# The 16 colours of the classic icon palette, index 0 standing for the
# transparent surround instead of olive.
PALETTE = [
    (0, 0, 0),        # 0 transparent
    (128, 0, 0),      # 1 maroon
    (0, 128, 0),      # 2 green
    (0, 0, 0),        # 3 black
    (0, 0, 128),      # 4 navy
    (128, 0, 128),    # 5 purple
    (0, 128, 128),    # 6 teal
    (192, 192, 192),  # 7 silver
    (128, 128, 128),  # 8 grey
    (255, 0, 0),      # 9 red
    (0, 255, 0),      # 10 lime
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 0, 255),    # 13 magenta
    (0, 255, 255),    # 14 aqua
    (255, 255, 255),  # 15 white
]
CLEAR, BLACK, NAVY, SILVER, GREY, MAGENTA, PURPLE, AQUA, WHITE = 0, 3, 4, 7, 8, 13, 5, 14, 15

# Capital letters in three sizes: 5 x 7, 3 x 5 and 3 x 3 pixels.
BIG = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
}
MEDIUM = {
    "D": ["110", "101", "101", "101", "110"],
    "E": ["111", "100", "110", "100", "111"],
    "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"],
}
SMALL = {
    "H": ["101", "111", "101"],
    "I": ["111", "010", "111"],
    "K": ["101", "110", "101"],
    "L": ["100", "100", "111"],
    "N": ["111", "101", "101"],
}

img = [[CLEAR] * W for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        img[y][x] = c


def glyph_row(x, y, glyphs, text, colour, gap=1):
    for ch in text:
        rows = glyphs[ch]
        for dy, row in enumerate(rows):
            for dx, bit in enumerate(row):
                if bit == "1":
                    put(x + dx, y + dy, colour)
        x += len(rows[0]) + gap


# The sheet, with a folded top right corner.
for y in range(1, 31):
    for x in range(2, 25):
        put(x, y, WHITE)
for x in range(2, 25):
    put(x, 1, GREY)
    put(x, 30, GREY)
for y in range(1, 31):
    put(2, y, GREY)
    put(24, y, GREY)
for i in range(5):
    for j in range(i + 1):
        put(24 - 4 + i, 1 + j, CLEAR if j < i else GREY)
    put(20 + i, 5, GREY)
    put(20, 1 + i, GREY)

# Rows of letters, each smaller than the one above.
glyph_row(4, 5, BIG, "ABC", BLACK)
glyph_row(4, 14, MEDIUM, "DEFG", BLACK)
glyph_row(4, 21, SMALL, "HIKLN", BLACK)
glyph_row(4, 25, SMALL, "LINKH", GREY)

# The magnifying glass: a navy rim round a lens, the handle in magenta.
cx, cy, r = 17.5, 15.5, 7.2
for y in range(H):
    for x in range(W):
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if d < r - 1.6:
            if img[y][x] == WHITE:
                img[y][x] = AQUA
            elif img[y][x] == GREY:
                img[y][x] = NAVY
        elif d < r + 0.6:
            img[y][x] = NAVY
# Glint on the lens.
for x, y in [(14, 11), (13, 12), (13, 13)]:
    put(x, y, WHITE)
# The handle, three pixels wide, from the rim to the corner.
for t in range(0, 9):
    x, y = 22 + t, 20 + t
    for dx, dy in [(0, 0), (1, 0), (0, 1), (1, 1), (-1, 0), (0, -1)]:
        put(x + dx, y + dy, MAGENTA)
    put(x + 1, y - 1, PURPLE)


def chunk(kind, data):
    c = kind + data
    return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)


def png():
    # 4 bits per pixel, palette colour.
    raw = b""
    for row in img:
        raw += b"\0" + bytes((row[i] << 4) | row[i + 1] for i in range(0, W, 2))
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 4, 3, 0, 0, 0))
    out += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    out += chunk(b"tRNS", b"\0")  # index 0 is transparent, the rest opaque
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    return out


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "sieveline-32.png"
    with open(target, "wb") as f:
        f.write(png())
