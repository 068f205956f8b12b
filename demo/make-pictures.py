#!/usr/bin/env python3
"""Draws the demo's pictures: the animated GIF (a turning globe) and the background picture
(a pale map grid) behind the question. Python's standard library only; run it from anywhere,
it writes next to itself. The output is the same on every run."""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- GIF


def lzw_encode(indices, min_code_size):
    """GIF's variable-length LZW, with a clear code whenever the table fills up."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)
    prefix = b""
    for index in indices:
        candidate = prefix + bytes([index])
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix], size)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        prefix = bytes([index])
    if prefix:
        emit(table[prefix], size)
    emit(end, size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def write_gif(path, width, height, palette, frames, delay, transparent):
    assert len(palette) == 16
    out = bytearray(b"GIF89a")
    # Logical screen, global colour table of 16 entries (size field 3 -> 2^(3+1)).
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x30 | 0x03, transparent, 0)
    for r, g, b in palette:
        out += bytes([r, g, b])
    # Loop for ever.
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        # Graphic control: restore to background after each frame, transparent index in use.
        out += b"\x21\xF9\x04" + struct.pack("<BHB", (2 << 2) | 1, delay, transparent) + b"\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        out.append(4)  # minimum code size for 16 colours
        out += sub_blocks(lzw_encode(pixels, 4))
    out += b"\x3B"
    with open(path, "wb") as f:
        f.write(out)


GLOBE_PALETTE = [
    (255, 255, 255),  # 0 transparent
    (20, 60, 140),    # 1 deep ocean
    (40, 100, 190),   # 2 ocean
    (90, 150, 220),   # 3 light ocean
    (40, 140, 60),    # 4 land
    (90, 180, 80),    # 5 light land
    (230, 230, 240),  # 6 ice
    (10, 30, 70),     # 7 outline
    (200, 180, 110),  # 8 desert
    (255, 255, 255),  # 9 highlight
    (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0),
]

# Rough continents as (longitude, latitude, radius) blobs, in degrees.
CONTINENTS = [
    (20, 50, 25, 4), (80, 50, 35, 4), (100, 25, 20, 5), (20, 5, 25, 8), (25, -15, 18, 4),
    (-100, 45, 28, 4), (-60, -15, 22, 5), (-70, -40, 12, 4), (135, -25, 18, 8),
    (-40, 72, 14, 6),
]


def globe_frame(size, turn):
    pixels = []
    centre = (size - 1) / 2
    radius = size / 2 - 2
    for y in range(size):
        for x in range(size):
            dx = (x - centre) / radius
            dy = (centre - y) / radius
            r2 = dx * dx + dy * dy
            if r2 > 1.0:
                pixels.append(0)
                continue
            if r2 > 0.93:
                pixels.append(7)
                continue
            dz = math.sqrt(1.0 - r2)
            lat = math.degrees(math.asin(dy))
            lon = math.degrees(math.atan2(dx, dz)) + turn
            colour = 2
            if abs(lat) > 70:
                colour = 6
            for clon, clat, crad, land in CONTINENTS:
                dlon = (lon - clon + 180) % 360 - 180
                if (dlon * math.cos(math.radians(lat))) ** 2 + (lat - clat) ** 2 < crad ** 2:
                    colour = land
            # Light from the upper left.
            shade = dx * -0.5 + dy * 0.5 + dz * 0.7
            if colour == 2 and shade > 0.75:
                colour = 3
            elif colour == 2 and shade < 0.2:
                colour = 1
            elif colour == 4 and shade > 0.7:
                colour = 5
            if 0.72 < shade < 0.76 and dx < -0.2 and dy > 0.2:
                colour = 9
            pixels.append(colour)
    return pixels


# ---------------------------------------------------------------- BMP


def write_bmp(path, width, height, pixel):
    row_size = (width * 3 + 3) & ~3
    image = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes([b, g, r])
        row += b"\x00" * (row_size - len(row))
        image += row
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(image), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + image)


def background(width, height):
    def pixel(x, y):
        u = x / (width - 1)
        v = y / (height - 1)
        # A pale parchment that warms towards the bottom.
        r = 246 - 14 * v
        g = 244 - 10 * v
        b = 232 - 30 * v
        # Parallels and meridians of a map, faint.
        lon = (u - 0.5) * 360
        lat = (0.5 - v) * 150
        on_grid = abs((lon + 7.5) % 30 - 7.5) < 0.6 or abs((lat + 7.5) % 15 - 7.5) < 0.35
        if on_grid:
            r, g, b = r - 28, g - 22, b - 8
        # A faint wash of continents.
        for clon, clat, crad, _ in CONTINENTS:
            dlon = (lon - clon + 180) % 360 - 180
            if (dlon * math.cos(math.radians(lat))) ** 2 + (lat - clat) ** 2 < crad ** 2:
                r, g, b = r - 18, g - 6, b - 26
                break
        return int(r), int(g), int(b)

    return pixel


def main():
    size = 56
    frames = [globe_frame(size, turn) for turn in range(0, 360, 30)]
    write_gif(os.path.join(HERE, "animation.gif"), size, size, GLOBE_PALETTE, frames, 15, 0)
    write_bmp(os.path.join(HERE, "picture.bmp"), 640, 200, background(640, 200))


if __name__ == "__main__":
    main()
