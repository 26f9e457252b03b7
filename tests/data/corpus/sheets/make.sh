#!/bin/sh
# Rebuilds the sheet corpus with LibreOffice: formats.bas writes formats.fods, LibreOffice turns
# it into formats.xls (the file the tests read) and writes the .xls as its csv with every cell as
# shown (formats.csv, UTF-8). Run from any folder; needs soffice.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../office.sh"
office_macro "$here/formats.bas" "$work/formats.fods"
cp "$work/formats.fods" "$here/formats.fods"
office_xls_and_csv formats "$here"
# shown.fods, written by hand, the same way.
cp "$here/shown.fods" "$work/shown.fods"
office_xls_and_csv shown "$here"
# kinds.fods, written by hand: a cell of every kind under every kind of format, the formulas'
# results too, for the workbook trip (tests/app/XlsExchangeTest.cpp).
cp "$here/kinds.fods" "$work/kinds.fods"
office_xls_and_csv kinds "$here"
rm -f "$here/kinds.csv"  # the trip has LibreOffice read both books itself
