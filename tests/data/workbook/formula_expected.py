#!/usr/bin/env python3
"""Computes the expected values of the formula evaluation table with LibreOffice Calc.

Writes a flat XML spreadsheet with the table's input cells and one formula per row, once with a
Chinese (zh-CN) and once with a German (de-DE) default language, converts both to CSV headless and
prints the results as C++ table rows for tests/workbook/FormulaEvalTest.cpp. Run once by hand:
    python3 tests/data/workbook/formula_expected.py formula_cases.txt
The cases file holds one formula per line in the engine's Chinese-profile notation.
"""
import csv, html, os, re, subprocess, sys, tempfile

INPUTS = {  # Sheet1 cells: (col, row) -> ("float" | "string" | "boolean", value)
    ("A", 1): ("float", "1"), ("A", 3): ("string", "x"), ("A", 4): ("float", "2.5"),
    ("A", 5): ("float", "-3"), ("B", 1): ("boolean", "true"), ("B", 2): ("string", "abc"),
    ("B", 3): ("float", "10"), ("B", 4): ("string", "Hello World"), ("B", 5): ("float", "0"),
}
SHEET2 = {("A", 1): ("float", "5"), ("A", 2): ("float", "7")}


REF = re.compile(r"\b(?:(Sheet\d)!)?(\$?[A-Z]{1,3}\$?\d+)(?::(\$?[A-Z]{1,3}\$?\d+))?\b(?!\()")


def to_openformula(f):
    """The engine's A1 notation in OpenFormula: [.A1], [.A1:.A5], [$Sheet2.A1], ";" between
    arguments and "!" for the intersection of two references."""
    out, parts = [], re.split(r'("(?:[^"]|"")*")', f)
    for i, part in enumerate(parts):
        if i % 2:
            out.append(part)
            continue
        def ref(m):
            sheet = f"$" + m.group(1) if m.group(1) else ""
            r = f"[{sheet}.{m.group(2)}"
            return r + (f":.{m.group(3)}]" if m.group(3) else "]")
        part = REF.sub(ref, part).replace(",", ";")
        part = re.sub(r"\] +\[", "]!![", part).replace("]!![", "]![")
        out.append(part)
    return "of:=" + "".join(out)


def cell(kind, value):
    if kind == "float":
        return f'<table:table-cell office:value-type="float" office:value="{value}"/>'
    if kind == "boolean":
        return f'<table:table-cell office:value-type="boolean" office:boolean-value="{value}"/>'
    return f'<table:table-cell office:value-type="string"><text:p>{html.escape(value)}</text:p></table:table-cell>'


def sheet(name, inputs, formulas):
    rows = max([r for (_, r) in inputs] + [len(formulas)])
    out = [f'<table:table table:name="{name}">']
    for r in range(1, rows + 1):
        out.append("<table:table-row>")
        for c in "AB":
            out.append(cell(*inputs[(c, r)]) if (c, r) in inputs else "<table:table-cell/>")
        if r <= len(formulas):
            f = html.escape(to_openformula(formulas[r - 1]), quote=True)
            out.append(f'<table:table-cell table:formula="{f}"/>')
        out.append("</table:table-row>")
    out.append("</table:table>")
    return "".join(out)


def document(lang, country, formulas):
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles><style:default-style style:family="table-cell">
<style:text-properties fo:language="{lang}" fo:country="{country}"/></style:default-style></office:styles>
<office:body><office:spreadsheet>{sheet("Sheet1", INPUTS, formulas)}{sheet("Sheet2", SHEET2, [])}
</office:spreadsheet></office:body></office:document>"""


def run(lang, country, formulas):
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "cases.fods")
        with open(src, "w", encoding="utf-8") as f:
            f.write(document(lang, country, formulas))
        # A fresh profile per language, so that the locale setting follows LANG.
        env = dict(os.environ, LANG=f"{lang}_{country}.UTF-8", LC_ALL=f"{lang}_{country}.UTF-8")
        profile = "file://" + os.path.join(d, "profile")
        subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false",
                        "--outdir", d, src], check=True, capture_output=True, env=env)
        with open(os.path.join(d, "cases.csv"), encoding="utf-8") as f:
            return [row[2] if len(row) > 2 else "" for row in csv.reader(f)]


def plain(value, lang):
    """LibreOffice shows some results formatted (percent, date, time) and names some errors its own
    way; the table holds plain values in the profile's notation."""
    import datetime
    dec = "," if lang == "de" else "."
    def num(x):
        t = f"{x:.15g}"
        return t.replace(".", dec)
    m = re.fullmatch(r"(\d+)/(\d+)/(\d+)", value) or None
    if m:
        d = datetime.date(int(m[1]), int(m[2]), int(m[3]))
        return num((d - datetime.date(1899, 12, 30)).days)
    m = re.fullmatch(r"(\d+)\.(\d+)\.(\d{4})", value)
    if m:
        d = datetime.date(int(m[3]), int(m[2]), int(m[1]))
        return num((d - datetime.date(1899, 12, 30)).days)
    m = re.fullmatch(r"(\d+):(\d+):(\d+)", value)
    if m:
        return num((int(m[1]) * 3600 + int(m[2]) * 60 + int(m[3])) / 86400)
    m = re.fullmatch(r"(-?[\d.,]+)%", value)
    if m:
        return num(float(m[1].replace(",", ".")) / 100)
    m = re.fullmatch(r"(-?\d+)[.,](\d+)E\+0*(\d+)", value)
    if m:
        return num(float(f"{m[1]}.{m[2]}e{m[3]}"))
    return {"Err:502": "#NUM!", "WAHR": "TRUE", "FALSCH": "FALSE"}.get(value, value)


def german(f):
    """Decimal numbers inside string constants in the German notation."""
    parts = re.split(r'("(?:[^"]|"")*")', f)
    return "".join(re.sub(r"(\d)\.(\d)", r"\1,\2", p) if i % 2 else p for i, p in enumerate(parts))


def main():
    formulas = [l.rstrip("\n") for l in open(sys.argv[1], encoding="utf-8") if l.strip()]
    zh = run("zh", "CN", formulas)
    de = run("de", "DE", [german(f) for f in formulas])
    for i, f in enumerate(formulas):
        q = lambda s: '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'
        print(f"    {{{q(f)}, {q(plain(zh[i], 'zh'))}, {q(plain(de[i], 'de'))}}},")


main()
