#!/usr/bin/env bash
# Writes the word corpus of this folder from words.list (one file NAME.ENCODING.txt a word, no
# line end; a name ending in "-lf" gets a LF byte more), then LibreOffice's reading beside each
# (../libreoffice-readings.sh). Run it after changing words.list.
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.txt ./*.libreoffice
grep -v '^#' words.list | while read -r encoding name word; do
  [ -n "$encoding" ] || continue
  case $encoding in
    big5) charset=BIG5 ;;
    big5hkscs) charset=BIG5-HKSCS ;;
    gbk) charset=CP936 ;;
    gb18030) charset=GB18030 ;;
    utf8) charset=UTF-8 ;;
    utf16le) charset=UTF-16LE ;;
    utf16be) charset=UTF-16BE ;;
  esac
  file="$name.$encoding.txt"
  printf '%s' "$word" | iconv -f UTF-8 -t "$charset" >"$file"
  case $name in *-lf) printf '\n' >>"$file" ;; esac
done
../libreoffice-readings.sh "$PWD"
