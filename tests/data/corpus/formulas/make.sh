#!/bin/sh
# Rebuilds the formula grid with LibreOffice: formulas.bas writes formulas.fods, LibreOffice turns
# it into formulas.xls (the file the tests read; its formulas hold LibreOffice's results) and
# writes the .xls as its csv with every cell as it shows it (formulas.csv, UTF-8). Run from any
# folder; needs soffice.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../office.sh"
office_macro "$here/formulas.bas" "$work/formulas.fods"
office_xls_and_csv formulas "$here"
