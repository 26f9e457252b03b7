#!/bin/sh
# Writes the workbooks of this folder again (make.py) and has LibreOffice read each one: every
# sheet of F.xls as LibreOffice shows its cells, as csv (UTF-8) in F.libreoffice/<sheet name>.csv.
# A file LibreOffice does not open has no such folder. Run from any folder; needs python3 and
# soffice.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../office.sh"
python3 "$here/make.py" "$here"
for f in "$here"/*.xls; do
  name=$(basename "$f" .xls)
  rm -rf "$here/$name.libreoffice" "$work/csv"
  mkdir -p "$work/csv"
  (cd "$work" && cp "$f" "$name.xls" &&
   office --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
     --outdir csv "$name.xls" >/dev/null 2>&1) || true
  if ls "$work/csv/$name"-*.csv >/dev/null 2>&1; then
    mkdir -p "$here/$name.libreoffice"
    for c in "$work/csv/$name"-*.csv; do
      sheet=$(basename "$c" .csv)
      cp "$c" "$here/$name.libreoffice/${sheet#"$name"-}.csv"
    done
  fi
done
