#!/usr/bin/env python3
"""Metafiles for bench/pictures_bench.sh, written byte by byte.

  metafiles.py objects OUT.wmf RECORDS   a one-inch WMF that keeps 65,000
      brushes in its table, then creates, selects and deletes one brush again
      and again, up to RECORDS records: every new brush looks for a free slot
      in a nearly full table.
  metafiles.py points OUT.emf POINTS     a one-inch EMF of one polyline of
      POINTS points (4 bytes a point).
"""
import struct
import sys

INCH = 1440


def wmf_record(function, *words):
    return struct.pack('<IH', 3 + len(words), function) + struct.pack('<%dH' % len(words), *words)


def wmf(records):
    body = b''.join(records) + wmf_record(0x0000)
    header = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(body)) // 2, 0xFFFF, 8, 0)
    place = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, INCH, INCH, INCH, 0)
    checksum = 0
    for (word,) in struct.iter_unpack('<H', place):
        checksum ^= word
    return place + struct.pack('<H', checksum) + header + body


def objects(records):
    brush = lambda colour: wmf_record(0x02FC, 0, colour & 0xFFFF, colour >> 16, 0)
    out = [wmf_record(0x020B, 0, 0), wmf_record(0x020C, INCH, INCH)]
    held = 65000
    out += [brush(i & 0xFFFFFF) for i in range(held)]
    while len(out) + 3 <= records:
        out += [brush(0x0000FF), wmf_record(0x012D, held), wmf_record(0x01F0, held)]
    out.append(wmf_record(0x041B, INCH, INCH, 0, 0))  # a rectangle: bottom, right, top, left
    return wmf(out)


def points(count):
    # A zigzag across the frame, in pixels of a 1,000 × 1,000 device of 100 mm.
    pts = b''.join(struct.pack('<hh', i * 1000 // count, (i % 2) * 1000) for i in range(count))
    polyline = struct.pack('<II4iI', 87, 28 + len(pts), 0, 0, 1000, 1000, count) + pts
    eof = struct.pack('<5I', 14, 20, 0, 16, 20)
    size = 88 + len(polyline) + len(eof)
    header = struct.pack('<II4i4iIIIIHHIIIiiii', 1, 88, 0, 0, 1000, 1000, 0, 0, 2540, 2540, 0x464D4520, 0x10000,
                         size, 3, 1, 0, 0, 0, 0, 1000, 1000, 100, 100)
    return header + polyline + eof


if __name__ == '__main__':
    kind, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(out, 'wb') as f:
        f.write(objects(n) if kind == 'objects' else points(n))
