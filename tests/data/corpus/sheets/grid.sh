#!/bin/sh
# Rebuilds the standing grid with LibreOffice: grid.bas puts every format code of formats.fods and
# the codes of Chinese offices' sheets against one set of values, LibreOffice writes it as
# grid.xls (the file the tests read) and writes the .xls as its csv with every cell as shown
# (grid.csv, UTF-8). Run from any folder; needs soffice.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { HOME="$work/home" timeout 300 soffice -env:UserInstallation=file://"$work"/profile --headless "$@"; }
mkdir -p "$work/home"
run --terminate_after_init
# The system's locale is the Chinese one, as on a Chinese office's machine.
sed -i 's|</oor:items>|<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>zh-CN</value></prop></item>\n</oor:items>|' \
  "$work/profile/user/registrymodifications.xcu"
lib="$work/profile/user/basic/Standard"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">'
  echo '<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">'
  sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' "$here/grid.bas"
  echo '</script:module>'
} > "$lib/Module1.xba"
GRID_CODES="$here/formats.fods" GRID_OUT="$work/grid.fods" run 'macro:///Standard.Module1.Main'
cd "$work"
run --convert-to 'xls:MS Excel 97' --outdir out grid.fods
run --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' --outdir csv out/grid.xls
cp out/grid.xls "$here/grid.xls"
cp csv/grid.csv "$here/grid.csv"
