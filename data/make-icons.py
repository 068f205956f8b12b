#!/usr/bin/env python3
"""Makes the menu entries' icons from the program's own icon, src/forms/tavelin.ico (32 x 32
pixels, 16 colours): PNG files at the usual sizes of the hicolor theme and an SVG that draws the
same pixels as squares, so that it stays sharp at any size. Writes them under data/icons/.

The teacher's window has the same icon with a mark on it: a red badge with a white 5, as a
teacher writes it under a test, drawn over the pupil's small score mark in the corner.

Sizes that are whole multiples of 32 repeat every pixel; 16, 24 and 48 pixels average the
pixels they cover, which keeps the drawing readable instead of dropping rows at random.

The icons are committed, so that building needs no Python; run again when the icon changes.
With --check, only tells whether the committed icons match the program's icon."""

import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)


def read_ico(path):
    """The icon's pixels, top row first, as (red, green, blue, alpha) tuples."""
    with open(path, 'rb') as source:
        data = source.read()
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    if reserved != 0 or kind != 1 or count < 1:
        raise SystemExit(f'{path}: not an icon')
    _, _, _, _, _, _, _, offset = struct.unpack_from('<BBBBHHII', data, 6)
    (header_size, width, height2, _, bits, compression, _, _, _, colours,
     _) = struct.unpack_from('<IiiHHIIiiII', data, offset)
    if bits != 4 or compression != 0:
        raise SystemExit(f'{path}: expected a 16-colour icon')
    height = height2 // 2
    colours = colours or 16
    palette_at = offset + header_size
    palette = [struct.unpack_from('<BBBB', data, palette_at + 4 * i)[:3][::-1]
               for i in range(colours)]
    xor_at = palette_at + 4 * colours
    xor_row = ((width * 4 + 31) // 32) * 4
    and_at = xor_at + xor_row * height
    and_row = ((width + 31) // 32) * 4
    pixels = []
    for y in range(height):
        file_row = height - 1 - y  # rows are stored bottom-up
        row = []
        for x in range(width):
            byte = data[xor_at + file_row * xor_row + x // 2]
            index = (byte >> 4) if x % 2 == 0 else (byte & 15)
            mask = data[and_at + file_row * and_row + x // 8] >> (7 - x % 8) & 1
            row.append((0, 0, 0, 0) if mask else (*palette[index], 255))
        pixels.append(row)
    return pixels


def scale(pixels, size):
    source = len(pixels)
    if size % source == 0:
        factor = size // source
        return [[pixels[y // factor][x // factor] for x in range(size)] for y in range(size)]
    # Area average in premultiplied alpha: each target pixel covers source / size pixels.
    step = source / size
    result = []
    for ty in range(size):
        row = []
        for tx in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            y0, y1 = ty * step, (ty + 1) * step
            x0, x1 = tx * step, (tx + 1) * step
            for sy in range(int(y0), min(source, int(y1 + 0.999999))):
                cover_y = min(y1, sy + 1) - max(y0, sy)
                for sx in range(int(x0), min(source, int(x1 + 0.999999))):
                    cover = cover_y * (min(x1, sx + 1) - max(x0, sx))
                    r, g, b, a = pixels[sy][sx]
                    weight = cover * a / 255
                    total[0] += r * weight
                    total[1] += g * weight
                    total[2] += b * weight
                    total[3] += weight
            area = step * step
            alpha = total[3] / area
            if total[3] > 0:
                colour = tuple(round(channel / total[3]) for channel in total[:3])
            else:
                colour = (0, 0, 0)
            row.append((*colour, round(alpha * 255)))
        result.append(row)
    return result


# The teacher's badge, 13 x 13 pixels at the bottom right: red with a dark red rim and rounded
# corners, and a 5 drawn with strokes two pixels wide, so that it still reads at 16 pixels.
BADGE_LEFT, BADGE_TOP, BADGE_SIZE = 19, 19, 13
RED, DARK_RED, WHITE = (255, 0, 0, 255), (128, 0, 0, 255), (255, 255, 255, 255)
FIVE = ('######',
        '##....',
        '#####.',
        '######',
        '....##',
        '....##',
        '##..##',
        '######',
        '.####.')


def teacher(pixels):
    """The pupil's icon with the teacher's badge."""
    marked = [list(row) for row in pixels]
    last = BADGE_SIZE - 1
    for y in range(BADGE_SIZE):
        for x in range(BADGE_SIZE):
            corner = min(x, last - x) + min(y, last - y)
            if corner == 0:
                continue  # the rounded corner leaves the icon under it
            rim = corner == 1 or x in (0, last) or y in (0, last)
            marked[BADGE_TOP + y][BADGE_LEFT + x] = DARK_RED if rim else RED
    left = BADGE_LEFT + (BADGE_SIZE - len(FIVE[0])) // 2
    top = BADGE_TOP + (BADGE_SIZE - len(FIVE)) // 2
    for y, line in enumerate(FIVE):
        for x, cell in enumerate(line):
            if cell == '#':
                marked[top + y][left + x] = WHITE
    return marked


def png(pixels):
    size = len(pixels)
    raw = b''.join(b'\0' + bytes(channel for pixel in row for channel in pixel) for row in pixels)

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def svg(pixels, title):
    size = len(pixels)
    shapes = []
    for y, row in enumerate(pixels):
        x = 0
        while x < size:
            colour = row[x]
            end = x
            while end < size and row[end] == colour:
                end += 1
            if colour[3]:
                shapes.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" '
                              f'fill="#{colour[0]:02x}{colour[1]:02x}{colour[2]:02x}"/>')
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">\n'
            f'<title>{title}</title>\n' + '\n'.join(shapes) + '\n</svg>\n').encode()


def outputs(pixels):
    for name, title, drawing in (('tavelin', 'Tavelin', pixels),
                                 ('tavelin-teacher', 'Tavelin: teacher', teacher(pixels))):
        for size in SIZES:
            yield f'hicolor/{size}x{size}/apps/{name}.png', png(scale(drawing, size))
        yield f'hicolor/scalable/apps/{name}.svg', svg(drawing, title)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pixels = read_ico(os.path.join(here, '..', 'src', 'forms', 'tavelin.ico'))
    check = '--check' in sys.argv[1:]
    stale = []
    for name, content in outputs(pixels):
        path = os.path.join(here, 'icons', name)
        if check:
            try:
                with open(path, 'rb') as current:
                    if current.read() != content:
                        stale.append(name)
            except FileNotFoundError:
                stale.append(name)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as out:
                out.write(content)
    if stale:
        print('Icons that do not match src/forms/tavelin.ico (run data/make-icons.py):',
              *stale, sep='\n  ', file=sys.stderr)
        sys.exit(1)


if __name__ == '__main__':
    main()
