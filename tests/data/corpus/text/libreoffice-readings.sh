#!/usr/bin/env bash
# Writes, beside each text of this folder (NAME.ENCODING.txt), what LibreOffice reads from it:
# NAME.ENCODING.libreoffice, the text as LibreOffice's text import ("Text (encoded)") reads it in
# the encoding the file was saved in, exported again as UTF-8 with LF line ends by the same filter.
#   utf8, utf8bom   UTF8       utf16le, utf16be   UNICODE (its byte-order mark gives the order;
#                              a big-endian text without one is read from a copy with one)
#   gbk             MS_936     gb18030            GB_18030     big5   BIG5
#   big5hkscs       BIG5_HKSCS
# Run it from anywhere after adding or changing a text; it needs soffice (LibreOffice 7.4 made
# the readings that are checked in). The test CorpusText.* compares the program's readings with
# these. A folder given reads the texts there instead (words/, the corpus of single words).
set -euo pipefail
cd "${1:-$(dirname "$0")}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
for encoding in utf8 utf8bom utf16le utf16be gbk gb18030 big5 big5hkscs; do
  case $encoding in
    utf8|utf8bom) charset=UTF8 ;;
    utf16le|utf16be) charset=UNICODE ;;
    gbk) charset=MS_936 ;;
    gb18030) charset=GB_18030 ;;
    big5) charset=BIG5 ;;
    big5hkscs) charset=BIG5_HKSCS ;;
  esac
  files=(*."$encoding".txt)
  [ -e "${files[0]}" ] || continue
  mkdir -p "$work/in-$encoding"
  for f in "${files[@]}"; do
    if [ "$encoding" = utf16be ] && [ "$(head -c 2 "$f" | od -An -tx1 | tr -d ' ')" != feff ]; then
      { printf '\376\377'; cat "$f"; } >"$work/in-$encoding/$f"
    else
      cp "$f" "$work/in-$encoding/$f"
    fi
  done
  # Fifty files a run, and a run again for the files it left: a long run on a busy machine may
  # stop before its last file.
  for ((at = 0; at < ${#files[@]}; at += 50)); do
    for attempt in 1 2 3; do
      left=()
      for f in "${files[@]:at:50}"; do [ -e "$work/$encoding/$f" ] || left+=("$f"); done
      [ ${#left[@]} -gt 0 ] || break
      (cd "$work/in-$encoding" &&
        HOME="$work/home" timeout 600 soffice -env:UserInstallation="file://$work/profile" --headless \
          --infilter="Text (encoded):$charset,LF,,," --convert-to "txt:Text (encoded):UTF8,LF,,," \
          --outdir "$work/$encoding" "${left[@]}" >/dev/null 2>&1) || true
    done
  done
  for f in "${files[@]}"; do
    cp "$work/$encoding/$f" "${f%.txt}.libreoffice"
  done
done
