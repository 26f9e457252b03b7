#!/usr/bin/env python3
"""Writes the fixtures that ImageMagick does not: 8-bit and RLE8 BMP, WMF and EMF."""
import struct

def bmp8(path, rle):
    w, h = 8, 6
    pal = [(255, 0, 0), (0, 0, 255), (0, 255, 0)] + [(i, i, i) for i in range(253)]  # RGB: red, blue, lime
    rows = []
    for y in range(h):
        row = [0] * 4 + [1] * 4
        if y == h - 1:  # top row in a bottom-up file
            row[0] = 2
        rows.append(bytes(row))
    if rle:
        data = b''
        for r in rows:
            data += bytes([4, r[0]]) if r[0] == r[1] else bytes([1, r[0], 3, r[1]])
            data += bytes([4, r[4], 0, 0])
        data += bytes([0, 1])
        comp = 1
    else:
        data = b''.join(rows)
        comp = 0
    palbytes = b''.join(struct.pack('<BBBB', b, g, r, 0) for (b, g, r) in [(c[2], c[1], c[0]) for c in pal])
    off = 14 + 40 + len(palbytes)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, comp, len(data), 0, 0, 256, 0)
    f = b'BM' + struct.pack('<IHHI', off + len(data), 0, 0, off)
    open(path, 'wb').write(f + info + palbytes + data)

def wrec(func, params):
    body = b''.join(struct.pack('<h', p) if isinstance(p, int) else p for p in params)
    return struct.pack('<IH', 3 + len(body) // 2, func) + body

def wmf(path):
    recs = b''
    recs += wrec(0x020B, [0, 0])                      # window origin
    recs += wrec(0x020C, [60, 80])                    # window extent (y, x)
    recs += wrec(0x02FC, [0, struct.pack('<I', 0x0000FF), 0])  # red brush
    recs += wrec(0x012D, [0])
    recs += wrec(0x02FA, [5, 0, 0, struct.pack('<I', 0)])      # null pen
    recs += wrec(0x012D, [1])
    recs += wrec(0x041B, [30, 40, 10, 10])            # rectangle b, r, t, l
    recs += wrec(0x0000, [])
    maxrec = 16
    hdr = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(recs)) // 2, 2, maxrec, 0)
    words = struct.unpack('<10H', struct.pack('<IHhhhhH', 0x9AC6CDD7, 0, 0, 0, 80, 60, 96) + b'\0\0\0\0')
    csum = 0
    for wd in words:
        csum ^= wd
    place = struct.pack('<IHhhhhHIH', 0x9AC6CDD7, 0, 0, 0, 80, 60, 96, 0, csum)
    open(path, 'wb').write(place + hdr + recs)

def erec(t, body):
    return struct.pack('<II', t, 8 + len(body)) + body

def emf(path):
    recs = b''
    recs += erec(39, struct.pack('<IIII', 1, 0, 0xFF0000, 0))   # blue brush
    recs += erec(37, struct.pack('<I', 1))
    recs += erec(37, struct.pack('<I', 0x80000008))             # null pen
    recs += erec(43, struct.pack('<iiii', 10, 10, 40, 30))
    eof = erec(14, struct.pack('<III', 0, 16, 20))
    frame = (0, 0, 80 * 2540 // 96, 60 * 2540 // 96)
    total = 108 + len(recs) + len(eof)
    hdr = struct.pack('<II', 1, 108) + struct.pack('<iiii', 0, 0, 79, 59) + struct.pack('<iiii', *frame)
    hdr += struct.pack('<IIIIHHIII', 0x464D4520, 0x10000, total, 6, 2, 0, 0, 0, 0)
    hdr += struct.pack('<iiii', 960, 960, 254, 254) + struct.pack('<III', 0, 0, 0) + struct.pack('<ii', 254000, 254000)
    assert len(hdr) == 108
    open(path, 'wb').write(hdr + recs + eof)

bmp8('pal8.bmp', False)
bmp8('rle8.bmp', True)
wmf('pic.wmf')
emf('pic.emf')
