#!/bin/sh
# Makes LibreOffice's reading of every RTF file of this folder again: reading.bas opens each
# F.rtf in LibreOffice and writes what it read beside it as F.rtf.libreoffice.txt (paragraphs,
# the look of each run, page breaks, links, tables with their rows, cells and widths, text boxes).
# Run from any folder; needs soffice.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../office.sh"
office_macro "$here/reading.bas" "$here"
