#!/bin/sh
# Rebuilds the standing grid with LibreOffice: grid.bas puts every format code of formats.fods and
# the codes of Chinese offices' sheets against one set of values, LibreOffice writes it as
# grid.xls (the file the tests read) and writes the .xls as its csv with every cell as shown
# (grid.csv, UTF-8). Run from any folder; needs soffice.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../office.sh"
office_chinese_system
GRID_CODES="$here/formats.fods" office_macro "$here/grid.bas" "$work/grid.fods"
office_xls_and_csv grid "$here"
