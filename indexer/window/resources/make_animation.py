#!/usr/bin/env python3
"""Draws tamber.gif, the animation the indexer's status window plays while a
run goes on: a magnifying glass sweeping down a page, the lines it has read
turning amber. Standard library only; writes an animated GIF89a.

    python3 make_animation.py tamber.gif
"""
import math
import struct
import sys

SIZE = 64
FRAMES = 16
DELAY_CS = 9  # hundredths of a second per frame

# Palette: index 0 is transparent.
PALETTE = [
    (255, 255, 255),  # 0 transparent
    (251, 251, 247),  # 1 page
    (74, 85, 104),    # 2 page edge
    (154, 163, 176),  # 3 line not yet read
    (224, 138, 0),    # 4 line read
    (31, 78, 140),    # 5 glass rim
    (200, 224, 248),  # 6 glass
    (40, 46, 56),     # 7 handle
]

LINES = [(14, 20 + 7 * i, 44 if i % 3 else 36) for i in range(6)]  # x0, y, x1


def page(frame):
    pixels = [[0] * SIZE for _ in range(SIZE)]
    for y in range(6, 60):
        for x in range(8, 50):
            edge = x in (8, 49) or y in (6, 59) or (x - 37 > y - 6 and y < 19)
            inside_fold = x - 37 > y - 6 and y < 19
            pixels[y][x] = 0 if inside_fold and not (x - 37 == y - 6 + 1) else (2 if edge else 1)
    for x in range(37, 50):  # the folded corner's crease
        y = x - 37 + 6
        if 6 <= y < 19:
            pixels[y][x] = 2
    return pixels


def draw(frame):
    pixels = page(frame)
    progress = frame / FRAMES  # 0 .. 1 down the page
    glass_y = 18 + progress * 42
    glass_x = 30 + 10 * math.sin(frame / FRAMES * 4 * math.pi)
    for x0, y, x1 in LINES:
        colour = 4 if y < glass_y - 4 else 3
        for yy in (y, y + 1):
            for x in range(x0, x1):
                pixels[yy][x] = colour
    # The glass: a rim around a pale lens, with a handle to the lower right.
    for step in range(0, 12):
        hx = glass_x + 7 + step * 0.7
        hy = glass_y + 7 + step * 0.7
        for dx in range(-2, 2):
            for dy in range(-2, 2):
                x, y = int(hx + dx), int(hy + dy)
                if 0 <= x < SIZE and 0 <= y < SIZE:
                    pixels[y][x] = 7
    for y in range(SIZE):
        for x in range(SIZE):
            distance = math.hypot(x + 0.5 - glass_x, y + 0.5 - glass_y)
            if distance <= 7.0:
                pixels[y][x] = 6 if pixels[y][x] in (0, 1, 2) else pixels[y][x]
            elif distance <= 9.3:
                pixels[y][x] = 5
    return pixels


def lzw(indices, min_code_size):
    """GIF's variable-length LZW, packed into sub-blocks."""
    clear = 1 << min_code_size
    end = clear + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code = end + 1
    width = min_code_size + 1
    out = bytearray()
    bits = 0
    nbits = 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    current = b""
    for index in indices:
        candidate = current + bytes([index])
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {bytes([i]): i for i in range(clear)}
            next_code = end + 1
            width = min_code_size + 1
        current = bytes([index])
    if current:
        emit(table[current])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes(blocks)


def gif(frames):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF2, 0, 0)  # global table of 8 colours
    for rgb in PALETTE:
        data += bytes(rgb)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for pixels in frames:
        data += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x09, DELAY_CS, 0, 0)  # restore to background, transparent 0
        data += struct.pack("<BHHHHB", 0x2C, 0, 0, SIZE, SIZE, 0)
        data.append(3)
        data += lzw([value for row in pixels for value in row], 3)
    data.append(0x3B)
    return bytes(data)


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "tamber.gif"
    with open(target, "wb") as f:
        f.write(gif([draw(frame) for frame in range(FRAMES)]))
