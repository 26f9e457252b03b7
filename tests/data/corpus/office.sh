# Sourced by the corpora's scripts: LibreOffice in a private profile of a temporary folder,
# removed when the script ends.
#   office ARGS...               runs a headless soffice of that profile on ARGS
#   office_chinese_system        makes the profile's system locale the Chinese one, as on a
#                                Chinese office's machine
#   office_macro FILE.bas OUT    runs Main of FILE.bas (with the routines of office.bas beside
#                                it), with OUT in the environment as CORPUS_OUT
#   office_xls_and_csv NAME DIR  has LibreOffice turn $work/NAME.fods into NAME.xls and write
#                                that .xls as its csv with every cell as shown (UTF-8), both into DIR
set -e
corpus=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
office() { HOME="$work/home" timeout 300 soffice -env:UserInstallation=file://"$work"/profile --headless "$@"; }
mkdir -p "$work/home"
office --terminate_after_init
office_chinese_system() {
  sed -i 's|</oor:items>|<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>zh-CN</value></prop></item>\n</oor:items>|' \
    "$work/profile/user/registrymodifications.xcu"
}
office_macro() {
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">'
    echo '<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">'
    cat "$1" "$corpus/office.bas" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'
    echo '</script:module>'
  } > "$work/profile/user/basic/Standard/Module1.xba"
  CORPUS_OUT="$2" office 'macro:///Standard.Module1.Main'
}
office_xls_and_csv() {
  (cd "$work" &&
   office --convert-to 'xls:MS Excel 97' --outdir out "$1.fods" &&
   office --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' --outdir csv "out/$1.xls" &&
   cp "out/$1.xls" "csv/$1.csv" "$2/")
}
