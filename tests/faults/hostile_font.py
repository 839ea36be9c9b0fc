#!/usr/bin/env python3
"""Writes a copy of a TrueType font whose character map sends X, Y and Z to
glyph ids past the end of the font (0xFFFFFFFF, 0x7FFFFFFF, 0x00FFFFFF) and
every other printable ASCII character where the original sends it."""
import struct
import sys

HOSTILE = {ord('X'): 0xFFFFFFFF, ord('Y'): 0x7FFFFFFF, ord('Z'): 0x00FFFFFF}


def tables(font):
    count = struct.unpack_from('>H', font, 4)[0]
    for i in range(count):
        tag, _, offset, length = struct.unpack_from('>4sIII', font, 12 + 16 * i)
        yield i, tag, offset, length


def format4(cmap, at):
    """The mapping of a format 4 subtable at the given offset in cmap."""
    seg = struct.unpack_from('>H', cmap, at + 6)[0] // 2
    ends = struct.unpack_from('>%dH' % seg, cmap, at + 14)
    starts = struct.unpack_from('>%dH' % seg, cmap, at + 16 + 2 * seg)
    deltas = struct.unpack_from('>%dh' % seg, cmap, at + 16 + 4 * seg)
    ranges_at = at + 16 + 6 * seg
    ranges = struct.unpack_from('>%dH' % seg, cmap, ranges_at)
    out = {}
    for s in range(seg):
        for cp in range(starts[s], ends[s] + 1):
            if cp == 0xFFFF:
                continue
            if ranges[s] == 0:
                gid = (cp + deltas[s]) & 0xFFFF
            else:
                where = ranges_at + 2 * s + ranges[s] + 2 * (cp - starts[s])
                gid = struct.unpack_from('>H', cmap, where)[0]
                gid = (gid + deltas[s]) & 0xFFFF if gid else 0
            out[cp] = gid
    return out


def main(source, target):
    font = bytearray(open(source, 'rb').read())
    record = next((t for t in tables(font) if t[1] == b'cmap'), None)
    if record is None:
        sys.exit('no cmap in ' + source)
    index, _, offset, length = record
    cmap = bytes(font[offset:offset + length])
    mapping = None
    for k in range(struct.unpack_from('>H', cmap, 2)[0]):
        platform, encoding, sub = struct.unpack_from('>HHI', cmap, 4 + 8 * k)
        if (platform, encoding) == (3, 1) and struct.unpack_from('>H', cmap, sub)[0] == 4:
            mapping = format4(cmap, sub)
    if mapping is None:
        sys.exit('no Unicode format 4 map in ' + source)
    groups = [(cp, cp, HOSTILE.get(cp, mapping.get(cp, 0))) for cp in range(0x20, 0x7F)]
    body = b''.join(struct.pack('>III', *g) for g in groups)
    sub = struct.pack('>HHIII', 12, 0, 16 + len(body), 0, len(groups)) + body
    table = struct.pack('>HHHHI', 0, 1, 3, 10, 12) + sub
    while len(font) % 4:
        font.append(0)
    struct.pack_into('>II', font, 12 + 16 * index + 8, len(font), len(table))
    font += table
    open(target, 'wb').write(font)
    print('A=%d B=%d' % (mapping[ord('A')], mapping[ord('B')]))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
