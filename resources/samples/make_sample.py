#!/usr/bin/env python3
"""Writes sample.gif: a small looping animation with a comment, used by `scripts/run` when no
file is given. Run it again to rebuild the sample after changing it."""

import struct


def lzw_encode(pixels, min_code_size):
    """Plain GIF LZW: clear code first, no table reuse tricks."""
    clear = 1 << min_code_size
    end = clear + 1
    codes = []
    width = min_code_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    out_bits, out_count, data = 0, 0, bytearray()

    def emit(code):
        nonlocal out_bits, out_count
        out_bits |= code << out_count
        out_count += width
        while out_count >= 8:
            data.append(out_bits & 0xFF)
            out_bits >>= 8
            out_count -= 8

    emit(clear)
    prefix = (pixels[0],)
    for p in pixels[1:]:
        candidate = prefix + (p,)
        if candidate in table:
            prefix = candidate
            continue
        emit(table[prefix])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            width = min_code_size + 1
        prefix = (p,)
    emit(table[prefix])
    emit(end)
    if out_count:
        data.append(out_bits & 0xFF)
    return bytes(data)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def main():
    size = 64
    palette = [(255, 255, 255), (220, 40, 40), (40, 160, 60), (40, 80, 220)]
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", size, size, 0x80 | 0x10 | 1, 0, 0)
    for rgb in palette:
        gif += bytes(rgb)
    gif += b"!\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    gif += b"!\xFE" + sub_blocks(b"Pelo sample animation")
    for frame in range(3):
        pixels = []
        for y in range(size):
            for x in range(size):
                inside = (x - 32) ** 2 + (y - 32) ** 2 < (8 + 8 * frame) ** 2
                pixels.append(1 + frame if inside else 0)
        gif += b"!\xF9\x04" + struct.pack("<BHB", 1 << 2, 50, 0) + b"\x00"
        gif += b"," + struct.pack("<HHHHB", 0, 0, size, size, 0)
        gif.append(2)
        gif += sub_blocks(lzw_encode(pixels, 2))
    gif += b";"
    with open("sample.gif", "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    main()
