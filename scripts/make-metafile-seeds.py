#!/usr/bin/env python3
"""Writes the seeds of the long metafile fuzz targets: small files of the
shapes that cost a play the most (fonts made anew for each text, spacing
and shaping of long texts, palettes selected again and again, an object
table churned, gradient pieces past the coordinate limit, large pictures
copied, long shapes, many saved states, pictures that claim more than they
hold). Each is small; the fuzzer grows them towards the costly sizes.

    scripts/make-metafile-seeds.py [--full] [FOLDER]   # default: fuzz/seeds beside this script

Writes FOLDER/fuzz-emf-long/*.emf and FOLDER/fuzz-wmf-long/*.wmf. With
--full the palette selects, gradient pieces and polylines have the sizes
that cost the most (2,000,000 selects of 65,535 entries, 20,000,000
pieces, 33,000,000 points: files of up to 160 MB), to time and measure
Open with picture-tool; those are not seeds.
"""
import os
import struct
import sys
import zlib


def u16(*values):
    return b"".join(struct.pack("<H", v & 0xFFFF) for v in values)


def u32(*values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def utf16(text):
    return text.encode("utf-16-le")


def padded(body):
    return body + b"\0" * (-len(body) % 4)


# Enhanced metafiles: a frame of 722 x 527 pixels of a reference device of
# 100 x 100 pixels on 10 x 10 millimetres, so that logical units are target
# pixels at the image area's start size.
class Emf:
    WIDTH, HEIGHT = 722, 527

    def __init__(self):
        self.records = []

    def record(self, kind, body=b""):
        body = padded(body)
        self.records.append(u32(kind, 8 + len(body)) + body)
        return self

    def words(self, kind, *values):
        return self.record(kind, u32(*values))

    def bytes(self):
        records = b"".join(self.records)
        eof = u32(14, 20, 0, 0, 20)
        header = u32(1, 88, 0, 0, self.WIDTH - 1, self.HEIGHT - 1, 0, 0, self.WIDTH * 10, self.HEIGHT * 10,
                     0x464D4520, 0x10000, 88 + len(records) + len(eof), len(self.records) + 2, 4, 0, 0, 0,
                     100, 100, 10, 10)
        return header + records + eof

    def font(self, slot, height, face):
        name = utf16(face)[:62].ljust(64, b"\0")
        return self.record(82, u32(slot, height, 0, 0, 0, 400, 0, 0) + name).words(37, slot)

    def text(self, x, y, text, advances=None):
        chars = utf16(text)
        count = len(chars) // 2
        at = 76
        dx_at = at + len(padded(chars)) if advances is not None else 0
        body = u32(0, 0, 0, 0, 1, 0, 0, x, y, count, at, 0, 0, 0, 0, 0, dx_at) + padded(chars)
        if advances is not None:
            body += u32(*advances)
        return self.record(84, body)


# An 8-bit run-length picture of width x height that holds only the end of
# the picture: every pixel index 0.
def empty_run_length(width, height, palette_indices):
    info = u32(40, width, height, 1 | 8 << 16, 1, 2, 0, 0, 4, 0)
    info += u16(0, 1, 2, 3) if palette_indices else u32(0, 0x402010, 0x804020, 0xC06030)
    return info, b"\0\x01"


def stretch_dib(emf, x, y, width, height, info, bits, usage):
    w = info_width(info)
    h = info_height(info)
    body = u32(0, 0, 0, 0, x, y, 0, 0, w, h, 80, len(info), 80 + len(info), len(bits), usage, 0x00CC0020,
               width, height) + info + bits
    emf.record(81, body)


def info_width(info):
    return struct.unpack_from("<i", info, 4)[0]


def info_height(info):
    return struct.unpack_from("<i", info, 8)[0]


IDENTITY = struct.pack("<6f", 1, 0, 0, 1, 0, 0)


def png_picture(width, height):
    """A PNG stream of width x height black pixels of one bit each."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = (b"\0" + b"\0" * ((width + 7) // 8)) * height
    header = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def zigzag(points, step=1):
    """points 16-bit points from side to side of the frame, top and bottom in turn."""
    period = u16(*[v for i in range(722) for v in (i * step, 527 * step * (i % 2))])
    return period * (points // 722) + period[:4 * (points % 722)]


def emf_seeds(full):
    seeds = {}

    # Fonts: every text in a face of its own, or the same face at a new size.
    emf = Emf()
    for i in range(150):
        emf.font(1, -(10 + i % 40), "Face %d" % i).text(i % 700, i % 500, "x")
    seeds["fonts-face-each-text"] = emf
    emf = Emf()
    for i in range(150):
        emf.font(1, -(8 + i), "Liberation Sans").text(i % 700, i % 500, "x")
    seeds["fonts-size-each-text"] = emf

    # A text whose spacing carries it past the coordinate limit.
    emf = Emf().font(1, -12, "Liberation Sans")
    emf.text(0, 100, "a" * 2000, [1 << 24] * 2000)
    seeds["text-spaced-past-the-limit"] = emf

    # PolyTextOut of 28 texts that share one string and one spacing array.
    letters = 2000
    string_at = 8 + 16 + 12 + 4 + 28 * 40
    dx_at = string_at + len(padded(utf16("b" * letters)))
    body = u32(0, 0, 0, 0, 1, 0, 0, 28)
    for i in range(28):
        body += u32(0, 20 * i, letters, string_at, 0, 0, 0, 0, 0, dx_at)
    body += padded(utf16("b" * letters)) + u32(*([7] * letters))
    seeds["polytext-shared-string"] = Emf().font(1, -12, "Liberation Sans").record(97, body)

    # One letter under thousands of combining accents.
    seeds["combining-accents"] = Emf().font(1, -20, "Liberation Sans").text(10, 100, "a" + "\u0301" * 3000)

    # A large palette selected again and again.
    entries, selects = (65535, 2000000) if full else (4096, 1000)
    emf = Emf().record(49, u32(1) + u16(0x300, entries) + u32(*[(i * 2654435761) & 0xFFFFFF for i in range(entries)]))
    emf.records += [u32(48, 12, 1)] * selects
    seeds["palette-selects"] = emf

    # Gradient rectangles reaching to the largest x.
    vertices = u32(0, 0) + u16(0xFF00, 0, 0, 0) + u32(0x7FFFFFFF, 527) + u16(0, 0, 0xFF00, 0)
    pieces = 20000000 if full else 2000
    seeds["gradient-past-the-limit"] = Emf().record(118, u32(0, 0, 0, 0, 2, pieces, 0) + vertices + u32(0, 1) * pieces)

    # A 5700 x 5700 picture in a few bytes, about the most a document may
    # hold: mirrored, masked, a colour left out.
    info, bits = empty_run_length(5700, 5700, True)
    emf = Emf()
    stretch_dib(emf, 722, 0, -722, 527, info, bits, 1)
    seeds["picture-mirrored"] = emf
    mask_info, mask_bits = u32(40, 8, 8, 1 | 1 << 16, 0, 32, 0, 0, 2, 0) + u32(0, 0xFFFFFF), u32(0xF0) * 8
    mask_at = 128 + len(info) + 4
    body = u32(0, 0, 0, 0, 0, 0, 722, 527, 0x00CC0020, 0, 0) + IDENTITY
    body += u32(0, 1, 128, len(info), 128 + len(info), 2, 0, 0, 0, mask_at, len(mask_info), mask_at + len(mask_info),
                len(mask_bits))
    body += info + bits + b"\0\0" + mask_info + mask_bits
    seeds["picture-masked"] = Emf().record(78, body)
    info, bits = empty_run_length(5700, 5700, False)
    body = u32(0, 0, 0, 0, 0, 0, 722, 527, 0xFFFFFF, 0, 0) + IDENTITY
    body += u32(0, 0, 108, len(info), 108 + len(info), 2, 5700, 5700) + info + bits
    seeds["picture-colour-left-out"] = Emf().record(116, body)

    # A picture that claims the most a header can, in a few bytes.
    info, bits = empty_run_length(65535, 32767, True)
    emf = Emf()
    stretch_dib(emf, 0, 0, 722, 527, info, bits, 1)
    seeds["picture-claims-the-most"] = emf

    # A PNG picture of 5000 x 6000 two-colour pixels in a few kilobytes,
    # before many saved states.
    seeds["png-picture-and-states"] = Emf()
    png = png_picture(5000, 6000)
    info = u32(40, 5000, 6000, 1 | 24 << 16, 5, len(png), 0, 0, 0, 0)
    stretch_dib(seeds["png-picture-and-states"], 0, 0, 722, 527, info, png, 0)
    for _ in range(1000):
        seeds["png-picture-and-states"].record(33)

    # Long shapes: a polyline, and lines of PolyDraw kept in an open path.
    points = 33000000 if full else 8000
    coords = zigzag(points)
    seeds["polyline-long"] = Emf().words(38, 1, 0, 1, 0, 0).words(37, 1).record(87, u32(0, 0, 0, 0, points) + coords)
    emf = Emf().words(59)
    count = 4000
    emf.record(92, u32(0, 0, 0, 0, count) + u16(*[v for i in range(count) for v in (i % 700, i % 500)])
               + bytes([6] + [2] * (count - 1)))
    for i in range(500):
        emf.words(42, i, i, 700 - i, 500 - i)
    emf.words(60).words(64, 0, 0, 0, 0)
    seeds["path-polydraw-ellipses"] = emf

    # Many saved states, and wide-pen ellipses over the whole frame.
    emf = Emf()
    for _ in range(3000):
        emf.record(33)
    seeds["saved-states"] = emf
    emf = Emf().words(38, 1, 0, 16384, 0, 0xFF).words(37, 1)
    for i in range(300):
        emf.words(42, i % 50, i % 50, 722 - i % 50, 527 - i % 50)
    seeds["ellipses-wide-pen"] = emf
    return {name + ".emf": emf.bytes() for name, emf in seeds.items()}


# Windows metafiles with the placeable header, at 1440 units per inch over
# the same frame.
class Wmf:
    def __init__(self, objects=4):
        self.records = []
        self.objects = objects

    def record(self, function, words=(), tail=b""):
        if len(tail) % 2:
            tail += b"\0"
        self.records.append(u32(3 + len(words) + len(tail) // 2) + u16(function, *words) + tail)
        return self

    def bytes(self):
        placeable = u32(0x9AC6CDD7) + u16(0, 0, 0, 722 * 15, 527 * 15, 1440) + u32(0)
        checksum = 0
        for i in range(0, 20, 2):
            checksum ^= struct.unpack_from("<H", placeable, i)[0]
        records = b"".join(self.records)
        largest = max((len(r) // 2 for r in self.records), default=3)
        header = u16(1, 9, 0x300) + u32(9 + len(records) // 2 + 3) + u16(self.objects) + u32(largest) + u16(0)
        return placeable + u16(checksum) + header + records + u32(3) + u16(0)

    def font(self, height, face):
        name = face.encode("latin-1")[:31].ljust(32, b"\0")
        return self.record(0x02FB, (height & 0xFFFF, 0, 0, 0, 400, 0, 0, 0, 0), name)


def wmf_seeds(full):
    seeds = {}

    # A large object table churned: every create searches it for a free slot.
    wmf = Wmf(objects=65535)
    for _ in range(1000):
        wmf.record(0x02FA, (0, 1, 0, 0, 0))  # CreatePenIndirect
    for i in range(1000):
        wmf.record(0x01F0, (i,)).record(0x02FA, (0, 1, 0, 0, 0))  # DeleteObject, CreatePenIndirect
    seeds["object-table-churn"] = wmf

    # A palette selected again and again.
    entries, selects = (65535, 2000000) if full else (1024, 1000)
    palette = u16(0x300, entries) + u32(*[(i * 2654435761) & 0xFFFFFF for i in range(entries)])
    wmf = Wmf().record(0x00F7, (), palette)
    wmf.records += [u32(4) + u16(0x0234, 0)] * selects
    seeds["palette-selects"] = wmf

    # Fonts made anew for each text.
    wmf = Wmf()
    for i in range(300):
        wmf.font(-(150 + i * 15), "Face %d" % i).record(0x012D, (0,))  # SelectObject
        wmf.record(0x0521, (1,), b"x\0" + u16((i % 500) * 15, (i % 700) * 15))  # TextOut
        wmf.record(0x01F0, (0,))  # DeleteObject
    seeds["fonts-face-each-text"] = wmf

    # A long polyline.
    points = 65535 if full else 8000
    seeds["polyline-long"] = Wmf().record(0x0325, (points,), zigzag(points, 15))

    # A 5700 x 5700 picture in a few bytes, mirrored; and one that claims the most.
    for name, (width, height) in {"picture-mirrored": (5700, 5700), "picture-claims-the-most": (65535, 32767)}.items():
        info, bits = empty_run_length(width, height, True)
        params = (0x0020, 0x00CC, 1, height & 0xFFFF, width & 0xFFFF, 0, 0, 527 * 15, -722 * 15 & 0xFFFF, 0,
                  722 * 15)
        seeds[name] = Wmf().record(0x0F43, params, info + bits)

    # Many saved states, then ellipses.
    wmf = Wmf()
    for _ in range(3000):
        wmf.record(0x001E)
    for i in range(300):
        wmf.record(0x0418, ((527 - i) * 15, (722 - i) * 15, i * 15, i * 15))
    seeds["saved-states-ellipses"] = wmf
    return {name + ".wmf": wmf.bytes() for name, wmf in seeds.items()}


def main():
    args = sys.argv[1:]
    full = "--full" in args
    args = [a for a in args if a != "--full"]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "fuzz", "seeds")
    for target, files in (("fuzz-emf-long", emf_seeds(full)), ("fuzz-wmf-long", wmf_seeds(full))):
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
            print("%-60s %8d bytes" % (os.path.join(folder, name), len(data)))


if __name__ == "__main__":
    main()
