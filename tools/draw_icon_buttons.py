#!/usr/bin/env python3
"""Draws the icon-button strip, bitmap 400 of the module's resources.

Reads the five 16 x 15 cells drawn as text (tools/icon_buttons.txt) and writes
them side by side as an 80 x 15 bitmap file with 4 bits per pixel and the
standard 16-colour palette. The output is written completely or not at all.

usage: draw_icon_buttons.py CELLS.txt OUT.bmp
"""
import os
import struct
import sys
import tempfile

CELL_WIDTH, CELL_HEIGHT, CELL_COUNT = 16, 15, 5
WIDTH, HEIGHT = CELL_WIDTH * CELL_COUNT, CELL_HEIGHT
ROW_BYTES = (WIDTH * 4 + 31) // 32 * 4  # rows padded to whole 32-bit words
PIXELS_PER_METRE = 2835  # 72 dots per inch

# The standard 16-colour palette as (red, green, blue), in its usual order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (128, 128, 128),
    (192, 192, 192), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# The characters of the drawing and the palette indices they stand for.
INK = {'.': 8, '#': 0, '+': 7, 'o': 15, 'y': 11}


class DrawingError(Exception):
    pass


def read_cells(path):
    """Returns the cells as lists of rows of palette indices, top row first."""
    cells = []
    current = None
    with open(path, encoding='utf-8') as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip('\r\n')
            if not line.strip() or line.startswith(';'):
                continue
            if line.startswith('cell '):
                label = line[5:].split(':', 1)[0].strip()
                if label != str(len(cells)):
                    raise DrawingError(f'{path}:{number}: expected cell {len(cells)}, found "{line}"')
                current = []
                cells.append(current)
                continue
            if current is None:
                raise DrawingError(f'{path}:{number}: pixels before the first "cell" line')
            if len(line) != CELL_WIDTH:
                raise DrawingError(f'{path}:{number}: a row is {CELL_WIDTH} pixels wide, this one {len(line)}')
            unknown = sorted(set(line) - INK.keys())
            if unknown:
                raise DrawingError(f'{path}:{number}: unknown pixel "{unknown[0]}"')
            if len(current) == CELL_HEIGHT:
                raise DrawingError(f'{path}:{number}: cell {len(cells) - 1} has more than {CELL_HEIGHT} rows')
            current.append([INK[c] for c in line])
    if len(cells) != CELL_COUNT:
        raise DrawingError(f'{path}: {CELL_COUNT} cells expected, found {len(cells)}')
    for index, cell in enumerate(cells):
        if len(cell) != CELL_HEIGHT:
            raise DrawingError(f'{path}: cell {index} has {len(cell)} rows, {CELL_HEIGHT} expected')
    return cells


def bitmap_file(cells):
    """The whole .bmp file: file header, info header, palette, bottom-up rows."""
    rows = bytearray()
    for y in reversed(range(HEIGHT)):
        pixels = [index for cell in cells for index in cell[y]]
        row = bytes((pixels[x] << 4) | pixels[x + 1] for x in range(0, WIDTH, 2))
        rows += row.ljust(ROW_BYTES, b'\0')
    palette = b''.join(struct.pack('<BBBB', blue, green, red, 0) for red, green, blue in PALETTE)
    info = struct.pack('<IiiHHIIiiII', 40, WIDTH, HEIGHT, 1, 4, 0, len(rows),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 0, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(rows), 0, 0, offset)
    return header + info + palette + bytes(rows)


def write_whole(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix='.icon_buttons.')
    try:
        with os.fdopen(handle, 'wb') as out:
            out.write(data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    if len(argv) != 3:
        print('usage: draw_icon_buttons.py CELLS.txt OUT.bmp', file=sys.stderr)
        return 2
    try:
        write_whole(argv[2], bitmap_file(read_cells(argv[1])))
    except DrawingError as error:
        print(f'draw_icon_buttons: {error}', file=sys.stderr)
        return 1
    except OSError as error:
        print(f'draw_icon_buttons: {error.filename or argv[2]}: {error.strerror}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
