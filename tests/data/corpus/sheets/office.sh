# Sourced by make.sh and grid.sh: a private LibreOffice profile in a folder of its own, removed
# at the end, with the macros of formats.bas and grid.bas installed. run passes its arguments
# to a headless soffice of that profile.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { HOME="$work/home" timeout 300 soffice -env:UserInstallation=file://"$work"/profile --headless "$@"; }
mkdir -p "$work/home"
run --terminate_after_init
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">'
  echo '<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">'
  cat "$here/formats.bas" "$here/grid.bas" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'
  echo '</script:module>'
} > "$work/profile/user/basic/Standard/Module1.xba"
# As on a Chinese office's machine: the system's locale is the Chinese one.
chinese_system() {
  sed -i 's|</oor:items>|<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>zh-CN</value></prop></item>\n</oor:items>|' \
    "$work/profile/user/registrymodifications.xcu"
}
# The .xls LibreOffice writes of $1.fods in $work, and its csv with every cell as shown (UTF-8),
# both copied beside this script.
xls_and_csv() {
  (cd "$work" &&
   run --convert-to 'xls:MS Excel 97' --outdir out "$1.fods" &&
   run --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' --outdir csv "out/$1.xls")
  cp "$work/out/$1.xls" "$work/csv/$1.csv" "$here/"
}
