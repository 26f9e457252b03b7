#!/bin/sh
# Rebuilds the sheet corpus with LibreOffice: formats.bas writes formats.fods, LibreOffice turns
# it into formats.xls (the file the tests read) and writes the .xls as its csv with every cell as
# shown (formats.csv, UTF-8). Run from any folder; needs soffice.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { HOME="$work/home" timeout 300 soffice -env:UserInstallation=file://"$work"/profile --headless "$@"; }
mkdir -p "$work/home"
run --terminate_after_init
lib="$work/profile/user/basic/Standard"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">'
  echo '<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">'
  sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' "$here/formats.bas"
  echo '</script:module>'
} > "$lib/Module1.xba"
CORPUS_OUT="$work/formats.fods" run 'macro:///Standard.Module1.Main'
cp "$work/formats.fods" "$here/formats.fods"
cd "$work"
run --convert-to 'xls:MS Excel 97' --outdir out formats.fods
run --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' --outdir csv out/formats.xls
cp out/formats.xls "$here/formats.xls"
cp csv/formats.csv "$here/formats.csv"
# shown.fods, written by hand, the same way.
cp "$here/shown.fods" "$work/shown.fods"
run --convert-to 'xls:MS Excel 97' --outdir out shown.fods
run --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' --outdir csv out/shown.xls
cp out/shown.xls "$here/shown.xls"
cp csv/shown.csv "$here/shown.csv"
