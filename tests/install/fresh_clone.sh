#!/usr/bin/env bash
# The newcomer's path, exactly as the README gives it: a fresh clone,
# scripts/run.sh, the README's install command, then the installed torvale's
# merge, index, table of contents and print of the installed examples from an
# empty folder. Usage: fresh_clone.sh SOURCE_DIR (a git checkout).
set -euo pipefail
src=$1
if ! git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIP: $src is not a git checkout"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tv-fresh-XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/clone"
cd "$work/clone"

# scripts/run.sh ends in the help menu; Home leaves it.
scripts/run.sh --keys '<Home>' >"$work/run.out" 2>&1 || { cat "$work/run.out"; echo "FAIL: scripts/run.sh"; exit 1; }
# The README's install command.
install_line=$(grep -o 'cmake --install build --prefix P' README.md | head -1)
[ -n "$install_line" ] || { echo "FAIL: the README has no install command"; exit 1; }
P=$work/P
cmake --install build --prefix "$P" >"$work/install.out" 2>&1 || { cat "$work/install.out"; echo "FAIL: install"; exit 1; }
test -s "$P/share/man/man1/torvale.1" || { echo "FAIL: no manual page installed"; exit 1; }

mkdir "$work/empty"
cd "$work/empty"
check() {
  local what=$1
  shift
  if ! "$@" >"$work/out" 2>"$work/err"; then
    echo "FAIL: $what: $*"
    cat "$work/err"
    exit 1
  fi
}
T=$P/bin/torvale
check merge "$T" merge FORM.DOC MERGE.TXT --names title,last,state,item --if 'state=NY[@P] PS.TXT' \
  --var city=Boston --var 'sender=Ann Lee' --var when=today --var when=tomorrow --var 'when=on Monday' --pdf merge.pdf
check index "$T" index CHAPTER1.DOC CHAPTER2.DOC --out INDEX.DOC --headings
check toc "$T" toc CHAPTER1.DOC CHAPTER2.DOC --out TOC.DOC
check print "$T" print LETTER.DOC --pdf letter.pdf
check "print of the sample" "$T" print SAMPLE.DOC --text sample.txt
for f in merge.pdf INDEX.DOC TOC.DOC letter.pdf sample.txt; do
  test -s "$f" || { echo "FAIL: $f was not written"; exit 1; }
done
grep -q 'Getting started' TOC.DOC || { echo "FAIL: the table of contents lacks its entries"; exit 1; }
head -c 5 merge.pdf | grep -q '%PDF-' || { echo "FAIL: merge.pdf is no PDF"; exit 1; }
echo "fresh clone: run.sh, install, merge, index, toc and print all succeeded"
