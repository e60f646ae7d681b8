#!/usr/bin/env python3
"""Measures for the end-to-end runs, with nothing but Python's own library.

measure.py pixel PNG X Y       prints red, green or other: the class of the
                               pixel at X, Y of a screenshot
measure.py tones RAW RATE      prints one line per tone in a capture of 16-bit
                               mono samples: accept or refuse, its dominant
                               frequency (zero crossings) and its length in ms
"""
import struct
import sys
import zlib


def png_pixel(path, x, y):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB(A) only"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    for row in range(y + 1):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upleft = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else upleft
                line[i] = (line[i] + pred) & 255
        previous = line
    return tuple(previous[x * channels:x * channels + 3])


def colour_class(rgb):
    r, g, b = rgb
    if r > 180 and g < 60 and b < 60:
        return "red"
    if g > 140 and r < 60 and b < 120:
        return "green"
    return "other"


def tones(path, rate):
    data = open(path, "rb").read()
    samples = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
    window, quiet = rate // 1000, 1000
    stretches, current = [], None
    for start in range(0, len(samples) - window + 1, window):
        loud = max(abs(s) for s in samples[start:start + window]) >= quiet
        if loud and current is None:
            current = [start, start + window]
            stretches.append(current)
        elif loud:
            current[1] = start + window
        else:
            current = None
    for first, end in stretches:
        part = samples[first:end]
        changes, last = 0, 0
        for s in part:
            sign = (s > 0) - (s < 0)
            if sign and last and sign != last:
                changes += 1
            if sign:
                last = sign
        frequency = changes / 2 * rate / len(part)
        kind = "accept" if frequency > 1200 else "refuse"
        print("%s %.0f Hz %d ms" % (kind, frequency, len(part) * 1000 // rate))


if __name__ == "__main__":
    if sys.argv[1] == "pixel":
        print(colour_class(png_pixel(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))))
    elif sys.argv[1] == "tones":
        tones(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
