# An EMF of one zigzag polyline over the frame's width, on a device of 1,000
# pixels and 100 mm a side.
# Usage: metafiles_zigzag.py POINTS OUT.emf
import struct
import sys

count = int(sys.argv[1])
pts = b''.join(struct.pack('<hh', i * 1000 // count, 400 + (i % 2) * 200) for i in range(count))
polyline = struct.pack('<II4iI', 87, 28 + len(pts), 0, 0, 1000, 1000, count) + pts  # EMR_POLYLINE16
eof = struct.pack('<5I', 14, 20, 0, 16, 20)
size = 88 + len(polyline) + len(eof)
header = struct.pack('<II4i4iIIIIHHIIIiiii', 1, 88, 0, 0, 1000, 1000, 0, 0, 10000, 10000, 0x464D4520, 0x10000,
                     size, 3, 1, 0, 0, 0, 0, 1000, 1000, 100, 100)
open(sys.argv[2], 'wb').write(header + polyline + eof)
