#!/bin/sh
# Makes the corpus files from lists.fodt with LibreOffice (soffice --headless): lists.docx,
# lists.doc and lists.rtf as LibreOffice writes them, and beside each what LibreOffice reads from
# it, as its UTF-8 text export (F.libreoffice.txt), which carries the list numbers.
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
office() { HOME="$work/home" soffice -env:UserInstallation="file://$work/profile" --headless "$@" >/dev/null 2>&1; }
mkdir -p "$work/home" "$work/out"
office --convert-to 'docx:MS Word 2007 XML' --outdir "$work/out" lists.fodt
office --convert-to 'doc:MS Word 97' --outdir "$work/out" lists.fodt
office --convert-to 'rtf:Rich Text Format' --outdir "$work/out" lists.fodt
for ext in docx doc rtf; do
  cp "$work/out/lists.$ext" "lists.$ext"
  mkdir -p "$work/$ext"
  office --convert-to 'txt:Text (encoded):UTF8' --outdir "$work/$ext" "lists.$ext"
  cp "$work/$ext/lists.txt" "lists.$ext.libreoffice.txt"
done
