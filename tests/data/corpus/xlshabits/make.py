#!/usr/bin/env python3
"""Writes the workbooks of this folder: XLS files in the habits of the spreadsheet programs
offices use, each written record by record from the file format's rules (BIFF8, one BIFF5 file)
into a compound file written here too, so that sector order, stream names and the mini stream
can be chosen. Run by make.sh, which then has LibreOffice read every file."""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- compound file

def cfb(streams, root_name="Root Entry", order="plain", seed=1):
    """A version 3 compound file (512-byte sectors) holding Streams, a list of (name, bytes)
    in the root storage. Streams below 4096 bytes go into the mini stream. Order "plain" lays
    the sectors out in the usual way (tables, then data); "shuffled" puts every sector at a
    place of a random permutation, the FAT after the data and the directory in the middle."""
    SS = 512
    big = [(n, d) for n, d in streams if len(d) >= 4096]
    small = [(n, d) for n, d in streams if len(d) < 4096]
    # The mini stream: 64-byte mini sectors, each small stream a chain of its own.
    ministream = b""
    minifat = []
    mini_start = {}
    for n, d in small:
        count = (len(d) + 63) // 64 if d else 0
        if count == 0:
            mini_start[n] = 0xFFFFFFFE
            continue
        first = len(minifat)
        mini_start[n] = first
        for i in range(count):
            minifat.append(first + i + 1 if i + 1 < count else 0xFFFFFFFE)
        ministream += d + b"\0" * (count * 64 - len(d))
    minifat_bytes = b"".join(struct.pack("<I", v) for v in minifat)
    if minifat_bytes:
        minifat_bytes += b"\xff" * ((-len(minifat_bytes)) % SS)

    entries = [(root_name, 5)] + [(n, 2) for n, _ in streams]
    dir_bytes_len = ((len(entries) * 128 + SS - 1) // SS) * SS
    blobs = []  # (key, byte length)
    for n, d in big:
        blobs.append(("s:" + n, len(d)))
    if ministream:
        blobs.append(("mini", len(ministream)))
    if minifat_bytes:
        blobs.append(("minifat", len(minifat_bytes)))
    blobs.append(("dir", dir_bytes_len))
    data_sectors = sum((l + SS - 1) // SS for _, l in blobs)
    fat_sectors = 1
    while (data_sectors + fat_sectors) > fat_sectors * 128:
        fat_sectors += 1
    total = data_sectors + fat_sectors
    slots = list(range(total))
    if order == "shuffled":
        random.Random(seed).shuffle(slots)
    # Sector numbers handed out in turn from Slots; the FAT last when shuffled, first otherwise.
    take = iter(slots)
    fat = [0xFFFFFFFF] * (fat_sectors * 128)
    placed = {}
    if order != "shuffled":
        fat_secs = [next(take) for _ in range(fat_sectors)]
    for key, length in blobs:
        secs = [next(take) for _ in range((length + SS - 1) // SS)]
        placed[key] = secs
    if order == "shuffled":
        fat_secs = [next(take) for _ in range(fat_sectors)]
    for s in fat_secs:
        fat[s] = 0xFFFFFFFD
    for key, secs in placed.items():
        for i, s in enumerate(secs):
            fat[s] = secs[i + 1] if i + 1 < len(secs) else 0xFFFFFFFE

    def entry(name, kind, left, right, child, start, size):
        raw = name.encode("utf-16-le")
        e = raw + b"\0\0"
        e += b"\0" * (64 - len(e))
        e += struct.pack("<HBBIII", len(raw) + 2, kind, 1, left, right, child)
        e += b"\0" * 16 + b"\0" * 4 + b"\0" * 16
        e += struct.pack("<IQ", start, size)
        return e

    # The root's children as a balanced tree in the directory's order (shorter names first,
    # then by upper-case comparison).
    children = list(range(1, len(entries)))
    children.sort(key=lambda i: (len(entries[i][0]), entries[i][0].upper()))
    links = {}

    def tree(items):
        if not items:
            return 0xFFFFFFFF
        mid = len(items) // 2
        links[items[mid]] = (tree(items[:mid]), tree(items[mid + 1:]))
        return items[mid]

    top = tree(children)
    dir_bytes = b""
    for i, (name, kind) in enumerate(entries):
        if kind == 5:
            start = placed["mini"][0] if ministream else 0xFFFFFFFE
            dir_bytes += entry(name, 5, 0xFFFFFFFF, 0xFFFFFFFF, top, start, len(ministream))
        else:
            data = dict(streams)[name]
            start = placed["s:" + name][0] if len(data) >= 4096 else mini_start[name]
            left, right = links[i]
            dir_bytes += entry(name, 2, left, right, 0xFFFFFFFF, start, len(data))
    empty = b"\0" * 64 + struct.pack("<HBBIII", 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) + b"\0" * 48
    while len(dir_bytes) < dir_bytes_len:
        dir_bytes += empty

    content = {"dir": dir_bytes, "mini": ministream, "minifat": minifat_bytes}
    for n, d in big:
        content["s:" + n] = d
    body = bytearray(total * SS)
    for key, secs in placed.items():
        d = content[key]
        for i, s in enumerate(secs):
            chunk = d[i * SS:(i + 1) * SS]
            body[s * SS:s * SS + len(chunk)] = chunk
    fat_bytes = b"".join(struct.pack("<I", v) for v in fat)
    for i, s in enumerate(fat_secs):
        body[s * SS:(s + 1) * SS] = fat_bytes[i * SS:(i + 1) * SS]
    header = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, fat_sectors, placed["dir"][0], 0, 4096,
                          placed["minifat"][0] if minifat_bytes else 0xFFFFFFFE,
                          len(minifat_bytes) // SS, 0xFFFFFFFE, 0)
    difat = fat_secs + [0xFFFFFFFF] * (109 - len(fat_secs))
    header += b"".join(struct.pack("<I", v) for v in difat)
    assert len(header) == 512
    return header + bytes(body)


# ---------------------------------------------------------------- BIFF records

def rec(rid, data=b""):
    return struct.pack("<HH", rid, len(data)) + data


def compressible(s):
    return all(ord(c) < 256 for c in s)


def chars(s, wide):
    return s.encode("utf-16-le") if wide else s.encode("latin-1")


def ustr16(s):
    """XLUnicodeString: 16-bit count, flags, characters (8-bit when they all fit)."""
    wide = not compressible(s)
    return struct.pack("<HB", len(s), 1 if wide else 0) + chars(s, wide)


def ustr8(s):
    """ShortXLUnicodeString: 8-bit count, flags, characters."""
    wide = not compressible(s)
    return struct.pack("<BB", len(s), 1 if wide else 0) + chars(s, wide)


def cell(row, col, xf):
    return struct.pack("<HHH", row, col, xf)


def rk_of(value, kind):
    """The RK encoding Kind (0: double, 1: double x100, 2: integer, 3: integer x100)."""
    if kind in (0, 1):
        v = value * 100 if kind == 1 else value
        bits = struct.unpack("<Q", struct.pack("<d", v))[0]
        assert bits & 0xFFFFFFFF == 0, value
        return (bits >> 32) & 0xFFFFFFFC | (1 if kind == 1 else 0)
    v = round(value * 100) if kind == 3 else int(value)
    return ((v << 2) & 0xFFFFFFFF) | 2 | (1 if kind == 3 else 0)


def bof8(dt):
    return rec(0x809, struct.pack("<HHHHII", 0x600, dt, 0x0DBB, 0x07CC, 0x000080C9, 0x00000206))


def font8(name, height=220, bold=False, charset=134):
    return rec(0x31, struct.pack("<HHHHHBBBB", height, 0, 0x7FFF, 700 if bold else 400, 0, 0, 2,
                                 charset, 0) + ustr8(name))


def xf8(font=0, fmt=0, style=False, parent=0, align=0x20, used=None, borders=0, fill=0x20C0,
        pattern=0):
    """An XF: a style XF (parent 0xFFF) or a cell XF of the style XF Parent; Used are the
    attribute bits of byte 9 (for a cell XF: the groups it sets unlike its style)."""
    flags = 0xFFF5 if style else (1 | (parent << 4))
    if used is None:
        used = 0xF4 if style else 0xF8
    return rec(0xE0, struct.pack("<HHHBBBBIIH", font, fmt, flags, align, 0, 0, used, borders,
                                 pattern << 26, fill))


def globals8(fonts, xfs, formats=(), codepage=1200, extra=b""):
    out = bof8(5) + rec(0xE1, b"\0\0") + rec(0xC1, b"\0\0") + rec(0xE2)
    out += rec(0x5C, b"\0" * 112)  # WRITEACCESS, blank
    out += rec(0x42, struct.pack("<H", codepage))
    out += rec(0x3D, struct.pack("<HHHHHHHHH", 0x168, 0x1E, 0x3C00, 0x2000, 0x38, 0, 0, 1, 0x258))
    out += rec(0x22, b"\0\0")
    for f in fonts:
        out += f
    for fid, text in formats:
        out += rec(0x41E, struct.pack("<H", fid) + ustr16(text))
    for x in xfs:
        out += x
    out += rec(0x293, struct.pack("<HBB", 0x8000, 0, 0xFF))  # STYLE Normal on XF 0
    out += extra
    return out


def default_fonts():
    return [font8("Arial")] * 4 + [font8("宋体", 240)]


def default_xfs(cell_xfs=()):
    return [xf8(style=True)] * 15 + [xf8()] + list(cell_xfs)


def workbook8(sheets, fonts=None, xfs=None, formats=(), sst=b"", codepage=1200, extra=b""):
    """Sheets: list of (name, hidden, type, body records); bodies are placed after the globals
    and each BOUNDSHEET gets its substream's offset."""
    head = globals8(fonts or default_fonts(), xfs or default_xfs(), formats, codepage, extra)
    bounds_len = sum(len(rec(0x85, b"\0" * 6 + ustr8(n))) for n, _, _, _ in sheets)
    offset = len(head) + bounds_len + len(sst) + 4
    bounds = b""
    bodies = b""
    for name, hidden, kind, body in sheets:
        bounds += rec(0x85, struct.pack("<IBB", offset, hidden, kind) + ustr8(name))
        bodies += body
        offset += len(body)
    return head + bounds + sst + rec(0x0A) + bodies


def sheet8(records, dims=None, window=True):
    out = bof8(0x10)
    out += rec(0x0D, b"\x01\0") + rec(0x0C, b"\x64\0")  # CALCMODE, CALCCOUNT
    if dims is not None:
        r0, r1, c0, c1 = dims
        out += rec(0x200, struct.pack("<IIHHH", r0, r1, c0, c1, 0))
    out += records
    if window:
        out += rec(0x23E, struct.pack("<HHHHHHHI", 0x6B6, 0, 0, 0x40, 0, 0, 0, 0))
    return out + rec(0x0A)


def number(row, col, v, xf=15):
    return rec(0x203, cell(row, col, xf) + struct.pack("<d", v))


def label(row, col, text, xf=15):
    return rec(0x204, cell(row, col, xf) + ustr16(text))


def labelsst(row, col, index, xf=15):
    return rec(0xFD, cell(row, col, xf) + struct.pack("<I", index))


def row_rec(row, first, last, height=255, flags=0x100):
    return rec(0x208, struct.pack("<HHHHHHI", row, first, last, height, 0, 0, flags | 0x0F0000))


# ---------------------------------------------------------------- shared strings

def sst_record(strings, total, limit, switch=()):
    """SST and CONTINUE records with parts of at most Limit bytes, split as the programs split
    them: a string's header is never cut; its characters are cut between characters and go on
    after a flags byte of their own in the next part; runs and phonetic data are cut anywhere.
    The characters of a part are 8-bit when all of them fit in 8 bits for the strings Switch
    names (so a string may go from 8-bit to UTF-16 and back), else as the whole string needs."""
    parts = [bytearray(struct.pack("<II", total, len(strings)))]

    def room():
        return limit - len(parts[-1])

    def part_wide(i, text, rest, space):
        if i not in switch:
            return not compressible(text)
        return not compressible(rest[:max(space, 1)])

    for i, (text, runs, ext) in enumerate(strings):
        tail = b"".join(struct.pack("<HH", c, f) for c, f in runs) + ext
        extra = (2 if runs else 0) + (4 if ext else 0)
        if room() < 3 + extra + (2 if text else 0):
            parts.append(bytearray())
        wide = part_wide(i, text, text, room() - 3 - extra)
        flags = (1 if wide else 0) | (8 if runs else 0) | (4 if ext else 0)
        parts[-1] += struct.pack("<HB", len(text), flags)
        if runs:
            parts[-1] += struct.pack("<H", len(runs))
        if ext:
            parts[-1] += struct.pack("<I", len(ext))
        rest = text
        while rest:
            n = min(len(rest), room() // (2 if wide else 1))
            if n == 0:
                parts.append(bytearray())
                wide = part_wide(i, text, rest, limit - 1)
                parts[-1] += bytes([1 if wide else 0])
                continue
            parts[-1] += chars(rest[:n], wide)
            rest = rest[n:]
        t = tail
        while t:
            if room() == 0:
                parts.append(bytearray())
            n = min(len(t), room())
            parts[-1] += t[:n]
            t = t[n:]
    out = rec(0xFC, bytes(parts[0]))
    for p in parts[1:]:
        out += rec(0x3C, bytes(p))
    return out


def extsst(count, bucket=8):
    n = (count + bucket - 1) // bucket
    return rec(0xFF, struct.pack("<H", bucket) + b"\0" * (8 * n))


def phonetic(reading):
    """Phonetic data (ExtRst) giving Reading over the first character."""
    body = struct.pack("<HH", 0, 0x0001)  # font, properties
    body += struct.pack("<HHH", 1, len(reading), len(reading)) + reading.encode("utf-16-le")
    body += struct.pack("<HHH", 0, 0, 1)  # one run over the first character
    return struct.pack("<HH", 1, len(body)) + body


# ---------------------------------------------------------------- the workbooks

def shared_strings():
    strings = [
        ("合同编号", [], b""),
        ("Contract amount in words: one hundred thousand yuan", [(0, 1), (9, 0)], b""),
        ("甲方：北京建设工程有限公司（盖章）", [(0, 5), (3, 0)], b""),
        ("乙方", [], phonetic("いっぽう")),
        ("Payment terms 付款方式 net thirty days", [], b""),
        ("Plain latin text that runs long enough to cross a part", [], b""),
        ("混合 mixed 文字 text with runs and ruby", [(2, 1), (8, 0), (11, 1)], phonetic("こんごう")),
        ("", [], b""),
        ("最后一行", [], b""),
    ]
    return strings


def wb_sst_continue():
    strings = shared_strings()
    sst = sst_record(strings, total=len(strings) + 2, limit=37, switch={4, 5}) + extsst(len(strings))
    cells = b""
    for i in range(len(strings)):
        cells += labelsst(i, 0, i)
    cells += labelsst(len(strings), 1, 0) + labelsst(len(strings), 2, 8)
    fonts = default_fonts() + [font8("Arial", bold=True), font8("黑体")]
    return workbook8([("Strings", 0, 0, sheet8(cells, (0, len(strings) + 1, 0, 3)))],
                     fonts=fonts, sst=sst)


def wb_numbers():
    """RK in its four encodings, MULRK, MULBLANK, NUMBER and BOOLERR; no ROW records, an
    understated DIMENSION, DBCELL and INDEX that point nowhere."""
    cells = b""
    cells += rec(0x20B, struct.pack("<IIII", 0, 0, 40, 0) + struct.pack("<I", 12345))  # INDEX, wrong
    cells += label(0, 0, "RK") + label(0, 1, "MULRK") + label(0, 2, "NUMBER") + label(0, 3, "BOOLERR")
    values = [(1.5, 0), (-2.75, 0), (12.34, 1), (-0.05, 1), (123456, 2), (-7, 2), (5.21, 3),
              (-1234567.89, 3), (0, 2), (536870911, 2)]
    for r, (v, k) in enumerate(values, start=1):
        cells += rec(0x27E, cell(r, 0, 15) + struct.pack("<I", rk_of(v, k)))
    for r, (v, k) in enumerate(values, start=1):
        body = struct.pack("<HH", r, 1) + struct.pack("<HI", 15, rk_of(v, k))
        body += struct.pack("<HI", 15, rk_of(r * 100, 2)) + struct.pack("<H", 2)
        cells += rec(0xBD, body)
        cells += number(r, 3 + 2, v * 3)  # beyond the stated dimension
    cells += rec(0xBE, struct.pack("<HH", 11, 0) + struct.pack("<HHHH", 15, 15, 15, 3))
    cells += rec(0x205, cell(12, 0, 15) + b"\x01\x00") + rec(0x205, cell(12, 1, 15) + b"\x00\x00")
    cells += rec(0x205, cell(12, 2, 15) + b"\x07\x01") + rec(0x205, cell(12, 3, 15) + b"\x2A\x01")
    cells += rec(0x205, cell(13, 0, 15) + b"\x17\x01") + rec(0x205, cell(13, 1, 15) + b"\x24\x01")
    cells += number(40, 7, 99.5)  # far beyond the stated dimension, no ROW record
    cells += rec(0xD7, struct.pack("<I", 999) + struct.pack("<HH", 3, 7))  # DBCELL, wrong
    return workbook8([("Numbers", 0, 0, sheet8(cells, (0, 5, 0, 2)))])


def formula(row, col, result, tokens, xf=15, flags=0):
    return rec(0x06, cell(row, col, xf) + result + struct.pack("<HI", flags, 0) +
               struct.pack("<H", len(tokens)) + tokens)


def f_num(v):
    return struct.pack("<d", v)


def f_special(kind, value=0):
    return struct.pack("<BBBBBBH", kind, 0, value, 0, 0, 0, 0xFFFF)


def ref(row, col, rel_row=True, rel_col=True):
    return struct.pack("<BHH", 0x44, row, col | (0x4000 if rel_col else 0) | (0x8000 if rel_row else 0))


def refn(drow, dcol):
    return struct.pack("<BHH", 0x4C, drow & 0xFFFF, (dcol & 0xFF) | 0xC000)


def wb_formulas():
    """FORMULA records with number, string, truth and error results (a string result followed
    by its STRING record), shared formulas (SHRFMLA after the first cell's FORMULA, before its
    STRING) and an array formula."""
    c = b""
    c += label(0, 0, "a") + label(0, 1, "b") + label(0, 2, "sum") + label(0, 3, "text")
    for r in range(1, 5):
        c += number(r, 0, r * 10) + number(r, 1, r * 2.5)
    # C2: =A2+B2 with its SHRFMLA over C2:C5; C3:C5 point at it.
    exp = struct.pack("<BHH", 0x01, 1, 2)
    shared = refn(0, -2) + refn(0, -1) + b"\x03"
    for r in range(1, 5):
        c += formula(r, 2, f_num(r * 12.5), exp, flags=8)
        if r == 1:
            c += rec(0x4BC, struct.pack("<HHBBH", 1, 4, 2, 2, 0x0400) + struct.pack("<H", len(shared)) + shared)
    # D2: =A2&"元" (a string result and its STRING record); D3: a shared string formula whose
    # STRING comes after SHRFMLA.
    tok = ref(1, 0) + struct.pack("<BBB", 0x17, 1, 1) + "元".encode("utf-16-le") + b"\x08"
    c += formula(1, 3, f_special(0), tok) + rec(0x207, ustr16("10元"))
    stok = refn(0, -3) + struct.pack("<BBB", 0x17, 1, 1) + "件".encode("utf-16-le") + b"\x08"
    c += formula(2, 3, f_special(0), struct.pack("<BHH", 0x01, 2, 3), flags=8)
    c += rec(0x4BC, struct.pack("<HHBBH", 2, 3, 3, 3, 0x0200) + struct.pack("<H", len(stok)) + stok)
    c += rec(0x207, ustr16("20件"))
    c += formula(3, 3, f_special(0), struct.pack("<BHH", 0x01, 2, 3), flags=8)
    c += rec(0x207, ustr16("30件"))
    # E2: =A2>B2 (TRUE), E3: =1/0 (#DIV/0!), E4: an empty string result ="".
    c += formula(1, 4, f_special(1, 1), ref(1, 0) + ref(1, 1) + b"\x0D")
    c += formula(2, 4, f_special(2, 7), b"\x1E\x01\x00\x1E\x00\x00\x06")
    c += formula(3, 4, f_special(3), b"\x17\x00\x00")
    # F2:F3 {=A2:A3*2} as an array formula.
    area = struct.pack("<BHHHH", 0x65, 1, 2, 0, 0)
    atok = area + b"\x1E\x02\x00\x05"
    exp2 = struct.pack("<BHH", 0x01, 1, 5)
    c += formula(1, 5, f_num(20), exp2)
    c += rec(0x221, struct.pack("<HHBBHI", 1, 2, 5, 5, 0, 0) + struct.pack("<H", len(atok)) + atok)
    c += formula(2, 5, f_num(40), exp2)
    # G2: =7.
    c += formula(1, 6, f_num(7), b"\x1E\x07\x00")
    # H2:H3 a shared formula and I2 an array formula of REPT, a function the formula engines
    # of small programs lack, with string results: each STRING record after SHRFMLA or ARRAY.
    rept = struct.pack("<BBB", 0x17, 2, 0) + b"ab" + b"\x1E\x02\x00" + struct.pack("<BH", 0x41, 30)
    c += formula(1, 7, f_special(0), struct.pack("<BHH", 0x01, 1, 7), flags=8)
    c += rec(0x4BC, struct.pack("<HHBBH", 1, 2, 7, 7, 0x0200) + struct.pack("<H", len(rept)) + rept)
    c += rec(0x207, ustr16("abab"))
    c += formula(2, 7, f_special(0), struct.pack("<BHH", 0x01, 1, 7), flags=8) + rec(0x207, ustr16("abab"))
    arept = struct.pack("<BBB", 0x17, 1, 0) + b"x" + b"\x1E\x03\x00" + struct.pack("<BH", 0x61, 30)
    c += formula(1, 8, f_special(0), struct.pack("<BHH", 0x01, 1, 8))
    c += rec(0x221, struct.pack("<HHBBHI", 1, 1, 8, 8, 0, 0) + struct.pack("<H", len(arept)) + arept)
    c += rec(0x207, ustr16("xxx"))
    return workbook8([("Formulas", 0, 0, sheet8(c, (0, 5, 0, 9)))])


def wb_labels936():
    """LABEL and RSTRING records in a workbook whose CODEPAGE is 936: UTF-16 labels, 8-bit
    labels of Latin-1 letters, a rich string."""
    c = label(0, 0, "项目名称") + label(0, 1, "Café") + label(0, 2, "plain")
    rs = cell(1, 0, 15) + ustr16("富文本Rich") + struct.pack("<H", 2) + struct.pack("<HHHH", 0, 5, 3, 0)
    c += rec(0xD6, rs)
    rs2 = cell(1, 1, 15) + ustr16("naïve") + struct.pack("<H", 1) + struct.pack("<HH", 1, 5)
    c += rec(0xD6, rs2)
    fonts = default_fonts() + [font8("楷体_GB2312", bold=True)]
    return workbook8([("标签", 0, 0, sheet8(c, (0, 2, 0, 3)))], fonts=fonts, codepage=936)


def wb_sheets():
    """Sheet names in UTF-16, a hidden sheet, a chart sheet and a macro sheet between the
    worksheets."""
    chart = bof8(0x20) + rec(0x1002, b"\0" * 16) + rec(0x0A)
    macro = bof8(0x40) + number(0, 0, 1) + rec(0x0A)
    sheets = [
        ("第一页", 0, 0, sheet8(label(0, 0, "一") + number(0, 1, 1), (0, 1, 0, 2))),
        ("隐藏", 1, 0, sheet8(label(0, 0, "hidden"), (0, 1, 0, 1))),
        ("图表1", 0, 2, chart),
        ("Macro1", 0, 1, macro),
        ("Ünïcode シート", 0, 0, sheet8(label(0, 0, "二") + number(0, 1, 2), (0, 1, 0, 2))),
        ("Last", 0, 0, sheet8(label(0, 0, "三"), (0, 1, 0, 1))),
    ]
    return workbook8(sheets)


def wb_last_substreams():
    """A workbook that ends in a hidden sheet and a chart sheet: the last substreams are ones the
    reader skips. The SST says more strings than it holds."""
    chart = bof8(0x20) + rec(0x1002, b"\0" * 16) + rec(0x0A)
    strings = [("报价单", [], b""), ("单价", [], b"")]
    sst = bytearray(sst_record(strings, 4, 8224))
    struct.pack_into("<I", sst, 8, 3)
    sheets = [
        ("报价", 0, 0, sheet8(labelsst(0, 0, 0) + labelsst(1, 0, 1) + number(1, 1, 12.5), (0, 2, 0, 2))),
        ("底稿", 1, 0, sheet8(label(0, 0, "draft"), (0, 1, 0, 1))),
        ("Chart1", 0, 2, chart),
    ]
    return workbook8(sheets, sst=bytes(sst))


def wb_styles():
    """Fonts with Chinese names, cell XFs whose parent is a style XF of the user's, number
    formats of the file's own, DEFCOLWIDTH and STANDARDWIDTH, COLINFO ranges up to column 256,
    merged ranges in several MERGEDCELLS records."""
    fonts = default_fonts() + [font8("仿宋_GB2312", 280, True), font8("微软雅黑", 180)]
    formats = [(176, '"￥"#,##0.00'), (177, "0.0%"), (178, 'yyyy"年"m"月"d"日"')]
    cell_xfs = [
        xf8(style=True, font=5, fmt=176),                       # 16: a style of the user's
        xf8(font=5, fmt=176, parent=16, used=0x00),             # 17: all as its style
        xf8(font=6, fmt=177, parent=16, used=0x0C),             # 18: own font and format
        xf8(font=0, fmt=178, parent=0, align=0x22, borders=0x1111),  # 19
    ]
    xfs = default_xfs(cell_xfs)
    extra = rec(0x293, struct.pack("<H", 16) + ustr16("金额"))
    c = rec(0x99, struct.pack("<H", 12 * 256)) + rec(0x55, struct.pack("<H", 9))
    c += rec(0x7D, struct.pack("<HHHHHH", 0, 0, 20 * 256, 15, 0, 0))
    c += rec(0x7D, struct.pack("<HHHHHH", 1, 3, 14 * 256, 15, 0, 0))
    c += rec(0x7D, struct.pack("<HHHHHH", 4, 4, 8 * 256, 15, 1, 0))
    c += rec(0x7D, struct.pack("<HHHHHH", 5, 256, 10 * 256, 15, 0, 0))
    for r in range(4):
        c += row_rec(r, 0, 5, 400 if r == 0 else 255, 0x140 if r == 0 else 0x100)
    c += label(0, 0, "金额表", 19) + rec(0xBE, struct.pack("<HHHHHHH", 0, 1, 19, 19, 19, 19, 4))
    c += number(1, 0, 1234.5, 17) + number(1, 1, 0.125, 18) + number(1, 2, 40000, 19)
    c += number(2, 0, -88, 17) + number(2, 1, 1, 18) + number(2, 2, 45000, 19)
    c += label(3, 0, "合计") + number(3, 2, 1146.5, 17)
    c += rec(0xE5, struct.pack("<H", 1) + struct.pack("<HHHH", 0, 0, 0, 4))
    c += rec(0xE5, struct.pack("<H", 1) + struct.pack("<HHHH", 3, 3, 0, 1))
    return workbook8([("样式", 0, 0, sheet8(c, (0, 4, 0, 5)))], fonts=fonts, xfs=xfs,
                     formats=formats, extra=extra)


def biff5_book():
    """A BIFF5 workbook ("Book" stream) of code page 936: sheet names, labels, fonts and a
    format in GBK."""
    def gbk8(s):
        b = s.encode("gbk")
        return struct.pack("<B", len(b)) + b

    def gbk16(s):
        b = s.encode("gbk")
        return struct.pack("<H", len(b)) + b

    def bof5(dt):
        return rec(0x809, struct.pack("<HHHH", 0x500, dt, 0x0DBB, 0x07CC))

    g = bof5(5) + rec(0x42, struct.pack("<H", 936)) + rec(0x22, b"\0\0")
    font = struct.pack("<HHHHHBBBB", 240, 0, 0x7FFF, 400, 0, 0, 2, 134, 0)
    for _ in range(4):
        g += rec(0x31, font + gbk8("宋体"))
    g += rec(0x31, font + gbk8("黑体"))
    g += rec(0x41E, struct.pack("<H", 164) + gbk8('0.00"元"'))
    xf5 = struct.pack("<HHHHHHHH", 0, 0, 0xFFF5, 0x20, 0, 0x00C0, 0, 0)
    cellxf = struct.pack("<HHHHHHHH", 0, 0, 0x0001, 0x20, 0, 0x00C0, 0, 0)
    for i in range(15):
        g += rec(0xE0, xf5)
    g += rec(0xE0, cellxf)
    g += rec(0xE0, struct.pack("<HHHHHHHH", 0, 164, 0x0001, 0x20, 0, 0x00C0, 0, 0))  # 16
    g += rec(0x293, struct.pack("<HBB", 0x8000, 0, 0xFF))
    names = ["汇总表", "明细"]
    sheets = []
    for n in names:
        if n == "汇总表":
            c = rec(0x204, cell(0, 0, 15) + gbk16("工程名称")) + rec(0x204, cell(0, 1, 15) + gbk16("北京市朝阳区"))
            c += rec(0x204, cell(1, 0, 15) + gbk16("金额")) + rec(0x203, cell(1, 1, 16) + f_num(1250))
            c += rec(0x27E, cell(2, 0, 15) + struct.pack("<I", rk_of(42, 2)))
            c += rec(0xD6, cell(2, 1, 15) + gbk16("富文本") + struct.pack("<B", 1) + struct.pack("<BB", 0, 4))
        else:
            c = rec(0x204, cell(0, 0, 15) + gbk16("序号")) + rec(0x27E, cell(1, 0, 15) + struct.pack("<I", rk_of(1, 2)))
        body = bof5(0x10) + rec(0x200, struct.pack("<HHHHH", 0, 3, 0, 2, 0)) + c
        body += rec(0x23E, struct.pack("<HHHI", 0x6B6, 0, 0, 0x40)) + rec(0x0A)
        sheets.append((n, body))
    bounds_len = sum(len(rec(0x85, b"\0" * 6 + gbk8(n))) for n in names)
    offset = len(g) + bounds_len + 4
    bounds = b""
    bodies = b""
    for n, body in sheets:
        bounds += rec(0x85, struct.pack("<IH", offset, 0) + gbk8(n))
        bodies += body
        offset += len(body)
    return g + bounds + rec(0x0A) + bodies


def pad4096(stream):
    """Programs keep the workbook stream out of the mini stream by padding it to 4096 bytes."""
    return stream + b"\0" * max(0, 4096 - len(stream))


def summary():
    return struct.pack("<HHI", 0xFFFE, 0, 0x00020105) + b"\0" * 20 + struct.pack("<I", 0)


def main():
    files = {
        "sst-continue": cfb([("Workbook", pad4096(wb_sst_continue())),
                             ("\x05SummaryInformation", summary())]),
        "numbers": cfb([("Workbook", pad4096(wb_numbers()))]),
        "formulas": cfb([("Workbook", pad4096(wb_formulas()))]),
        "labels936": cfb([("Workbook", pad4096(wb_labels936()))]),
        "sheets": cfb([("Workbook", pad4096(wb_sheets()))]),
        "styles": cfb([("Workbook", pad4096(wb_styles()))]),
        # The same workbooks in containers of other habits.
        "biff5-book": cfb([("Book", pad4096(biff5_book()))]),
        "book-stream": cfb([("Book", pad4096(wb_numbers()))]),
        "shuffled-sectors": cfb([("\x05DocumentSummaryInformation", summary() * 30),
                                 ("Workbook", pad4096(wb_styles()) + b"\0" * 3000),
                                 ("\x05SummaryInformation", summary())], order="shuffled", seed=7),
        # A workbook saved for both older and newer programs: a Book and a Workbook stream.
        "dual-streams": cfb([("Book", pad4096(biff5_book())), ("Workbook", pad4096(wb_labels936()))]),
        # Bytes of no record (an older save's) after the last sheet, inside the stream.
        "slack-after-last-sheet": cfb([("Workbook", wb_labels936() +
                                        bytes((i * 37 + 11) & 0xFF for i in range(700)) + b"\0" * 4096)]),
        "last-substreams": cfb([("Workbook", pad4096(wb_last_substreams()))]),
        "mini-stream": cfb([("\x05SummaryInformation", summary()),
                            ("Workbook", wb_sheets()),
                            ("\x01CompObj", b"\1\0\xfe\xff" + b"\0" * 60)], order="shuffled", seed=3),
    }
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    for name, data in files.items():
        with open(os.path.join(out, name + ".xls"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
