#!/bin/sh
# Rebuilds the sheet corpus with LibreOffice: formats.bas writes formats.fods, LibreOffice turns
# it into formats.xls (the file the tests read) and writes the .xls as its csv with every cell as
# shown (formats.csv, UTF-8). Run from any folder; needs soffice.
. "$(dirname "$0")/office.sh"
CORPUS_OUT="$work/formats.fods" run 'macro:///Standard.Module1.Main'
cp "$work/formats.fods" "$here/formats.fods"
xls_and_csv formats
# shown.fods, written by hand, the same way.
cp "$here/shown.fods" "$work/shown.fods"
xls_and_csv shown
