#!/usr/bin/env python3
"""Splits a one-sheet BIFF8 workbook into small workbooks that read on their own, for fuzz seeds.

    tools/fuzz/xls-pieces.py WORKBOOK.xls OUT_PREFIX [CELL_BYTES]

Every piece holds the workbook's globals (its shared strings cut down to those its cells use,
renumbered, with their EXTSST index written again), the sheet's records other than rows and cells,
the first row (a grid's heads and the arguments its formulas point at) and a run of the following
rows whose cell records come to about CELL_BYTES bytes (default 4000). Row numbers stay as they
are; the sheet's DIMENSION is set to the rows and columns the piece holds. Each piece is written
as OUT_PREFIX-NN, a compound file of its own holding the Workbook stream (in the mini stream when
below 4096 bytes); the first piece also keeps the file's other streams. A fuzz input costs about
its cell records, and a mutation of a large workbook stays large: the pieces let the XLS fuzz
programs take a short -max_len and still start from every record of the grid."""
import os
import struct
import sys

sys.dont_write_bytecode = True  # leaves no cache folder in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tests", "data", "corpus", "xlshabits"))
from make import cfb, rec  # noqa: E402  (the compound file writer of the XLS habit corpus)

CELLS = {0x06, 0xFD, 0x203, 0x27E, 0x201, 0x205, 0xBD, 0xBE, 0x204, 0xD6}
ROW, EOF, SST, EXTSST, BOUNDSHEET, DIMENSION, LABELSST = 0x208, 0x0A, 0xFC, 0xFF, 0x85, 0x200, 0xFD


def read_cfb_streams(data):
    """The streams of a version 3 or 4 compound file's root storage, as (name, bytes)."""
    ss = 1 << struct.unpack_from("<H", data, 30)[0]
    nfat, dir0, _, cutoff, mini0, _, difat0, ndifat = struct.unpack_from("<8I", data, 44)
    difat = list(struct.unpack_from("<109I", data, 76))
    s = difat0
    while s < 0xFFFFFFFA and ndifat:
        vals = struct.unpack_from("<%dI" % (ss // 4), data, (s + 1) * ss)
        difat += vals[:-1]
        s, ndifat = vals[-1], ndifat - 1
    fat = []
    for f in difat[:nfat]:
        fat += struct.unpack_from("<%dI" % (ss // 4), data, (f + 1) * ss)

    def chain(s):
        while s < 0xFFFFFFFA:
            yield s
            s = fat[s]

    def sectors(s):
        return b"".join(data[(x + 1) * ss:(x + 2) * ss] for x in chain(s))
    directory = sectors(dir0)
    entries = []
    for i in range(len(directory) // 128):
        e = directory[i * 128:(i + 1) * 128]
        n = struct.unpack_from("<H", e, 64)[0]
        entries.append((e[:max(n - 2, 0)].decode("utf-16-le"), e[66]) + struct.unpack_from("<IQ", e, 116))
    mini, minifat = sectors(entries[0][2]), []
    for x in chain(mini0):
        minifat += struct.unpack_from("<%dI" % (ss // 4), data, (x + 1) * ss)
    streams = []
    for name, kind, start, size in entries[1:]:
        if kind != 2:
            continue
        if size >= cutoff:
            streams.append((name, sectors(start)[:size]))
            continue
        out = b""
        while start < 0xFFFFFFFA:
            out += mini[start * 64:(start + 1) * 64]
            start = minifat[start]
        streams.append((name, out[:size]))
    return streams


def records(stream):
    off = 0
    while off + 4 <= len(stream):
        rt, n = struct.unpack_from("<HH", stream, off)
        yield rt, stream[off + 4:off + 4 + n]
        off += 4 + n


def sst_strings(body):
    """The strings of an SST record without CONTINUE records, each as its bytes."""
    off, out = 8, []
    while off < len(body):
        start = off
        cch, flags = struct.unpack_from("<HB", body, off)
        off += 3
        runs = ext = 0
        if flags & 8:
            runs = struct.unpack_from("<H", body, off)[0]
            off += 2
        if flags & 4:
            ext = struct.unpack_from("<I", body, off)[0]
            off += 4
        off += cch * (2 if flags & 1 else 1) + 4 * runs + ext
        out.append(body[start:off])
    return out


def piece(head, sst, tail, sheet_head, sheet_rows, sheet_tail):
    """A workbook of the globals Head + SST + Tail and one sheet (its records other than rows and
    cells, and the rows and cells of Sheet_rows, a list of (row, [records]))."""
    used, cells = {}, []
    for _, recs in sheet_rows:
        for rt, body in recs:
            if rt == LABELSST:
                old = struct.unpack_from("<I", body, 6)[0]
                body = body[:6] + struct.pack("<I", used.setdefault(old, len(used)))
            cells.append((rt, body))
    strings = [None] * len(used)
    for old, new in used.items():
        strings[new] = sst[old]
    sst_body = struct.pack("<II", len(strings), len(strings)) + b"".join(strings)
    cols = [struct.unpack_from("<H", b, 2)[0] for rt, b in cells if rt in CELLS]
    rows = [r for r, _ in sheet_rows]
    sheet = b""
    for rt, body in sheet_head:
        if rt == DIMENSION:
            body = struct.pack("<IIHH", min(rows), max(rows) + 1, min(cols), max(cols) + 1) + body[12:]
        sheet += rec(rt, body)
    sheet += b"".join(rec(rt, b) for rt, b in cells)
    sheet += b"".join(rec(rt, b) for rt, b in sheet_tail)
    # The globals twice: the second time with the sheet's offset and the EXTSST index known.
    bof_at, sst_at = 0, 0
    for _ in range(2):
        glob = b""
        for rt, body in head:
            if rt == BOUNDSHEET:
                body = struct.pack("<I", bof_at) + body[4:]
            glob += rec(rt, body)
        sst_at = len(glob)
        glob += rec(SST, sst_body)
        # One entry per 8 strings: where the string starts in the stream and in its record.
        index, at = [], sst_at + 4 + 8
        for i, s in enumerate(strings):
            if i % 8 == 0:
                index.append(struct.pack("<IHH", at, at - sst_at, 0))
            at += len(s)
        glob += rec(EXTSST, struct.pack("<H", 8) + b"".join(index))
        glob += b"".join(rec(rt, b) for rt, b in tail)
        bof_at = len(glob)
    return glob + sheet


def main():
    source, prefix = sys.argv[1], sys.argv[2]
    budget = int(sys.argv[3]) if len(sys.argv) > 3 else 4000
    streams = read_cfb_streams(open(source, "rb").read())
    stream = next(d for n, d in streams if n == "Workbook")
    others = [(n, d) for n, d in streams if n != "Workbook"]
    recs = list(records(stream))
    end = next(i for i, (rt, _) in enumerate(recs) if rt == EOF) + 1
    glob, sheet = recs[:end], recs[end:]
    assert sum(rt == BOUNDSHEET for rt, _ in glob) == 1, "one sheet only"
    at = next(i for i, (rt, _) in enumerate(glob) if rt == SST)
    head = glob[:at]
    tail = [r for r in glob[at + 1:] if r[0] != EXTSST]
    sst = sst_strings(glob[at][1])
    inside = [i for i, (rt, _) in enumerate(sheet) if rt in CELLS or rt == ROW]
    sheet_head, sheet_tail = sheet[:inside[0]], sheet[inside[-1] + 1:]
    assert all(sheet[i][0] in CELLS or sheet[i][0] == ROW for i in range(inside[0], inside[-1] + 1))
    rows = {}
    for rt, body in sheet[inside[0]:inside[-1] + 1]:
        rows.setdefault(struct.unpack_from("<H", body)[0], []).append((rt, body))
    # Row records first, then the cells, as a row block holds them.
    order = sorted(rows)
    for r in order:
        rows[r].sort(key=lambda x: x[0] != ROW)
    first, rest = order[0], order[1:]
    groups, current, size = [], [], 0
    for r in rest:
        n = sum(len(b) + 4 for _, b in rows[r])
        if current and size + n > budget:
            groups.append(current)
            current, size = [], 0
        current.append(r)
        size += n
    if current:
        groups.append(current)
    for k, group in enumerate(groups):
        data = piece(head, sst, tail, sheet_head, [(r, rows[r]) for r in [first] + group], sheet_tail)
        # The first piece keeps the file's other streams (summaries, links), in the mini stream.
        with open("%s-%02d" % (prefix, k + 1), "wb") as f:
            f.write(cfb([("Workbook", data)] + (others if k == 0 else [])))


if __name__ == "__main__":
    main()
