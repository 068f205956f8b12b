#!/usr/bin/env python3
"""Draws the program's icon: a test sheet with answer lines and a green tick, 32 x 32 pixels in
the 16 colours of the standard palette. Writes tavelin.ico next to this script.

Run again after changing the drawing; the icon is committed, so builds need no Python."""

import os
import struct

SIZE = 32

# The 16-colour palette (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREEN, NAVY, GREY, SILVER = 0, 2, 4, 8, 7
RED, GREEN, YELLOW, BLUE, WHITE = 9, 10, 11, 12, 15
CLEAR = None


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = colour

    def box(left, top, right, bottom, colour):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                put(x, y, colour)

    # The sheet, with a shadow and a folded corner.
    box(25, 8, 26, 30, GREY)
    box(7, 29, 26, 30, GREY)
    box(5, 1, 24, 28, BLACK)
    box(6, 2, 23, 27, WHITE)
    for y in range(1, 7):
        for x in range(19, 25):
            beyond = (x - 19) - (y - 1)
            if beyond > 0:
                put(x, y, CLEAR)
            elif beyond == 0 or x == 19 or y == 6:
                put(x, y, BLACK)
            else:
                put(x, y, SILVER)
    # The question: a navy title line; the answers: square boxes with lines.
    box(8, 5, 16, 6, NAVY)
    for row, top in enumerate((10, 15, 20)):
        box(8, top, 10, top + 2, BLACK)
        box(9, top + 1, 9, top + 1, WHITE if row != 1 else YELLOW)
        box(12, top + 1, 21, top + 1, SILVER if row != 1 else BLUE)
    # The tick, thick, over the middle answer.
    tick = [(7, 15), (8, 16), (9, 17), (10, 18), (11, 17), (12, 16), (13, 15), (14, 14),
            (15, 13), (16, 12), (17, 11), (18, 10), (19, 9), (20, 8)]
    for x, y in tick:
        for dx, dy in ((0, 0), (0, 1), (1, 0), (1, 1), (0, 2)):
            put(x + dx, y + dy, GREEN)
        put(x, y + 3, DARK_GREEN)
    # A red mark in the corner: the score.
    box(25, 23, 30, 28, RED)
    box(26, 24, 29, 27, YELLOW)
    box(27, 25, 28, 26, RED)
    return pixels


def ico(pixels):
    rows_xor = []
    rows_and = []
    for y in reversed(range(SIZE)):  # bottom-up
        row = bytearray()
        for x in range(0, SIZE, 2):
            hi = pixels[y][x] or 0
            lo = pixels[y][x + 1] or 0
            row.append((hi << 4) | lo)
        rows_xor.append(bytes(row))
        mask = 0
        for x in range(SIZE):
            if pixels[y][x] is CLEAR:
                mask |= 1 << (SIZE - 1 - x)
        rows_and.append(struct.pack('>I', mask))
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor = b''.join(rows_xor)
    and_mask = b''.join(rows_and)
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(and_mask),
                         0, 0, 16, 0)
    image = header + palette + xor + and_mask
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'tavelin.ico'), 'wb') as out:
        out.write(ico(draw()))
