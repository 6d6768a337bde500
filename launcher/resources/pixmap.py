#!/usr/bin/env python3
"""Turns a text pixel map into a Windows icon (.ico) or bitmap (.bmp).

The map: lines "color C RRGGBB" (or "color C transparent") name the colour of
character C; "scale N" enlarges every pixel to N x N; every other line that is
not blank and does not start with "#" is one row of pixels, top row first.

  pixmap.py bmp MAP OUT.bmp        a 24-bit bitmap at the map's size times its scale
  pixmap.py ico MAP OUT.ico N...   an icon with one 32-bit image per size N (the map scaled to N)
"""
import struct
import sys


def read_map(path):
    colours, rows, scale = {}, [], 1
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            words = line.split()
            if words[0] == "color" and len(words) == 3 and len(words[1]) == 1:
                colours[words[1]] = None if words[2] == "transparent" else int(words[2], 16)
            elif words[0] == "scale" and len(words) == 2:
                scale = int(words[1])
            else:
                rows.append((number, line))
    if not rows:
        sys.exit(f"{path}: no pixel rows")
    width = len(rows[0][1])
    pixels = []
    for number, row in rows:
        if len(row) != width:
            sys.exit(f"{path}:{number}: row of {len(row)} pixels, expected {width}")
        unknown = set(row) - colours.keys()
        if unknown:
            sys.exit(f"{path}:{number}: no color for {''.join(sorted(unknown))!r}")
        pixels.append([colours[c] for c in row])
    return pixels, scale


def resample(pixels, width, height):
    """Nearest pixel of the map for each pixel of a width x height picture."""
    rows, columns = len(pixels), len(pixels[0])
    return [[pixels[y * rows // height][x * columns // width] for x in range(width)] for y in range(height)]


def bitmap_info(width, height, bits, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 2835, 2835, 0, 0)


def write_bmp(pixels, scale, out):
    height, width = len(pixels) * scale, len(pixels[0]) * scale
    picture = resample(pixels, width, height)
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(picture):  # bottom-up
        line = bytearray()
        for colour in row:
            colour = 0xFFFFFF if colour is None else colour
            line += bytes((colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16))
        body += line + bytes(stride - len(line))
    header = bitmap_info(width, height, 24, len(body))
    offset = 14 + len(header)
    with open(out, "wb") as target:
        target.write(b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + header + body)


def icon_image(pixels, size):
    picture = resample(pixels, size, size)
    colour_part, mask = bytearray(), bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(picture):
        bits = bytearray(mask_stride)
        for x, colour in enumerate(row):
            if colour is None:
                colour_part += bytes(4)
                bits[x // 8] |= 0x80 >> (x % 8)  # 1: the screen shows through
            else:
                colour_part += bytes((colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16, 0xFF))
        mask += bits
    # An icon's header counts the colour and the mask part: twice the height.
    return bitmap_info(size, size * 2, 32, len(colour_part) + len(mask)) + colour_part + mask


def write_ico(pixels, sizes, out):
    images = [icon_image(pixels, size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as target:
        target.write(directory + entries + b"".join(images))


def main(argv):
    if len(argv) < 4 or argv[1] not in ("bmp", "ico") or (argv[1] == "ico" and len(argv) < 5):
        sys.exit(__doc__)
    pixels, scale = read_map(argv[2])
    if argv[1] == "bmp":
        write_bmp(pixels, scale, argv[3])
    else:
        write_ico(pixels, [int(size) for size in argv[4:]], argv[3])


if __name__ == "__main__":
    main(sys.argv)
