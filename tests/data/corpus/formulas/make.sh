#!/bin/sh
# Rebuilds the formula grid with LibreOffice: formulas.bas writes formulas.fods, LibreOffice turns
# it into formulas.xls (the file the tests read; its formulas hold LibreOffice's results) and
# writes the .xls as its csv with every cell as it shows it (formulas.csv, UTF-8). Run from any
# folder; needs soffice.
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
  sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' "$here/formulas.bas"
  echo '</script:module>'
} > "$lib/Module1.xba"
CORPUS_OUT="$work/formulas.fods" run 'macro:///Standard.Module1.Main'
cd "$work"
run --convert-to 'xls:MS Excel 97' --outdir out formulas.fods
run --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' --outdir csv out/formulas.xls
cp out/formulas.xls "$here/formulas.xls"
cp csv/formulas.csv "$here/formulas.csv"
