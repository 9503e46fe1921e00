#!/usr/bin/env bash
# Makes the pictures of docs/gallery/ from the examples with the suite's own
# programs: the first sheet of each example's printout (torvale print, the
# printout preview, at 100 dots an inch, its upper part), and screens of the
# stand-in editor, the help menu and the calculator (a screen dump of a
# scripted run, printed as a stream of its 25 rows and drawn the same way).
# gallery.sh [BUILD_DIR]   (default build; the programs must be built)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build}" && pwd)
T=$build/src/torvale
out=$root/docs/gallery
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
cd "$build/examples"

# crop NAME PNG HEIGHT: the top HEIGHT pixels of a sheet, 850 wide.
crop() { python3 "$root/scripts/png_crop.py" "$2" "$out/$1.png" 850 "$3"; echo "gallery: docs/gallery/$1.png"; }
# printout NAME HEIGHT DOC [torvale print options]: a document's first sheet.
printout() {
  local name=$1 height=$2
  shift 2
  "$T" print "$@" --png "$tmp/$name" --dpi 100 --pages 1
  crop "$name" "$tmp/$name/page-0001.png" "$height"
}
# stream NAME HEIGHT STREAM [torvale preview options]: a printer stream's first sheet.
stream() {
  local name=$1 height=$2
  shift 2
  "$T" preview "$@" --png "$tmp/$name" --dpi 100 --pages 1
  crop "$name" "$tmp/$name/page-0001.png" "$height"
}
# screen NAME SCREEN_FILE: a screen dump (UTF-8 glyphs) drawn as 25 rows of
# fixed pitch below an empty one (the paragraph mark, a control character to a
# printer, as a blank).
screen() {
  python3 -c 'import sys; rows = open(sys.argv[1], encoding="utf-8").read().split("\n")[:25]
sys.stdout.buffer.write(b"\r\n" + b"".join(r.replace("\u00b6", " ").encode("cp437", "replace") + b"\r\n" for r in rows))' "$2" >"$tmp/$1.out"
  stream "$1" 440 "$tmp/$1.out" --profile dotmatrix --form-length 26
}

printout sample 330 SAMPLE.DOC
printout letter 420 LETTER.DOC
printout report 700 REPORT.QV
printout plainprint 260 PLAINDEMO.DOC --program plainprint

# The form letter merged with its data file: the first letter.
"$T" run propprint --doc FORM.DOC --request 3 --open 1=MERGE.TXT --printer "$tmp/merge.out" \
  --set 'merge_names[0]=[title]' --set 'merge_names[1]=[last]' --set 'merge_names[2]=[state]' --set 'merge_names[3]=[item]' \
  --keys 'state=NY[@P] PS.TXT<Enter>Boston<Enter>Ann Lee<Enter>NA<idle:999>xtoday<Enter><idle:20>xtomorrow<Enter><idle:20>xon Monday<Enter>' >/dev/null
stream merge 260 "$tmp/merge.out"

# The book's index, true proportional with letter headings.
cp book/CHAPTER1.DOC book/CHAPTER2.DOC book/INDEX.QV "$tmp/"
(cd "$tmp" &&
  "$T" run propprint --request 0 --file-name INDEX --block BOOK.BLK --keys '21CHAPTER1.DOC<Enter>1CHAPTER2.DOC<Enter>311<Enter>1' >/dev/null &&
  "$T" run calcindex --block BOOK.BLK --request 8 --keys 'YNYY<Del>10<Enter><Del><Del><Del>60<Enter>N1Y' >/dev/null &&
  "$T" run propprint --block BOOK.BLK --request 2 --printer INDEX.PRN >/dev/null)
stream index 420 "$tmp/INDEX.PRN" --block "$tmp/BOOK.BLK"

# Screens: the stand-in editor on the sample, the help menu, the calculator.
"$T" edit SAMPLE.DOC --keys '<Down><Down><Down><Down><Down>' --screen "$tmp/editor.txt" >/dev/null || true
screen editor "$tmp/editor.txt"
"$T" run helpmenu --keys '' --screen "$tmp/helpmenu.txt" >/dev/null || true
screen helpmenu "$tmp/helpmenu.txt"
"$T" run calcindex --keys '1250.75' --screen "$tmp/calculator.txt" >/dev/null || true
screen calculator "$tmp/calculator.txt"
