#!/usr/bin/env bash
# A day in the editor on a real terminal (tmux panes): Ctrl-C asks and keeps
# the text; SIGHUP writes the recovery file and the next start offers it;
# undo of a thousand mixed edits gives the file back byte for byte;
# replace-all on 1083 lines gives what sed gives; tools leave the mode, the
# cursor and the view as they were; a 120x40 and a 60x20 terminal.
#
# Usage: terminal_editor_day.sh TORVALE [ignored]
set -u

torvale=$(realpath "$1")
. "$(dirname "$(realpath "$0")")/tty_common.bash" editor-day
q_torvale=$(printf %q "$torvale")

pane_has() { pane | grep -qF -- "$1"; }
# start NAME COLS ROWS ARGS...: the editor in a new pane; its exit status goes to NAME.status.
start() {
    local name=$1 cols=$2 rows=$3
    shift 3
    session=$name
    rm -f "$name.status" "$name.pid"
    local cmd="bash -c '(echo \$BASHPID >$name.pid; exec $q_torvale edit $*); echo \$? >$name.status'; sleep 30"
    tmx -f tmux.conf new-session -d -s "$name" -x "$cols" -y "$rows" -c "$work" "$cmd" || fail "tmux could not start"
}
keys() { tmx send-keys -t "$session" "$@"; }
ended() { [ -s "$session.status" ]; }
status_is() {
    wait_for "the editor to end" ended
    [ "$(cat "$session.status")" = "$1" ] || fail "exit status $(cat "$session.status"), expected $1"
}

printf 'first line\xfe10\xfe60\xfe0\xfe\r\nsecond line\x14\xfe10\xfe60\xfe0\xfe\r\n' >DOC.QV
cp DOC.QV ORIG.QV

# Ctrl-C with unsaved text asks; Esc stays and the text is kept.
start ctrlc 80 25 DOC.QV
wait_for "the document" row_has 1 "first line"
keys End
keys -l " typed"
wait_for "the typed text" row_has 1 "first line typed"
keys C-c
wait_for "the question" row_has 25 "SAVE THE CHANGES TO DOC.QV?"
keys Escape
wait_for "the status row again" row_has 25 "DOC.QV*"
row_has 1 "first line typed" || fail "the text is gone after Ctrl-C, Esc"
keys C-c
wait_for "the question again" row_has 25 "SAVE THE CHANGES"
keys n
status_is 0
cmp -s DOC.QV ORIG.QV || fail "N after Ctrl-C wrote the file"

# SIGHUP: the recovery file, status 129, and the offer on the next start.
start hup 80 25 DOC.QV
wait_for "the document" row_has 1 "first line"
keys End
keys -l " before the hang-up"
wait_for "the typed text" row_has 1 "before the hang-up"
kill -HUP "$(cat hup.pid)"
status_is 129
[ -s DOC.QV.SAV ] || fail "no DOC.QV.SAV after SIGHUP"
grep -aq "before the hang-up" DOC.QV.SAV || fail "the recovery file lacks the typed text"
cmp -s DOC.QV ORIG.QV || fail "SIGHUP changed the document"
start offer 80 25 DOC.QV
wait_for "the offer" row_has 25 "R=RESTORE D=DELETE Esc=KEEP - DOC.QV.SAV"
keys r
wait_for "the restored text" row_has 1 "first line before the hang-up"
keys F10
wait_for "the save" row_has 25 "SAVED DOC.QV"
keys C-q
status_is 0
[ -e DOC.QV.SAV ] && fail "the recovery file is still there after the save"
grep -aq "before the hang-up" DOC.QV || fail "the restored text was not saved"

# Undo of a thousand mixed edits on a plain text file: the same bytes again.
printf 'alpha beta\ngamma delta\nepsilon\n' >undo.txt
cp undo.txt undo.orig
start undo 80 25 undo.txt
wait_for "the text file" row_has 1 "alpha beta"
edits=()
for i in $(seq 125); do edits+=(x y Enter Down BSpace Right DC Tab z Up); done
keys "${edits[@]}"
keys -l "END OF EDITS"
wait_for "the edits" pane_has "END OF EDITS"
undo=()
for i in $(seq 1300); do undo+=(M-u); done
keys "${undo[@]}"
wait_for "everything undone" row_has 25 "NOTHING TO UNDO"
keys F10
wait_for "the save" row_has 25 "SAVED undo.txt AS TEXT"
keys C-q
status_is 0
cmp undo.txt undo.orig >&2 || fail "undo of a thousand edits did not give the file back"

# Replace-all on 1083 lines, compared with sed.
for i in $(seq 0 1082); do echo "$i the Cat sat on the cat-mat CAT"; done >big.txt
sed 's/cat/mouse/gI' big.txt >big.sed
start replace 80 25 big.txt
wait_for "the big file" row_has 1 "0 the Cat"
keys M-r
wait_for "the question" row_has 25 "REPLACE"
keys -l cat
keys Enter
wait_for "the replacement's question" row_has 25 "WITH"
keys -l mouse
keys Enter
wait_for "the first place" row_has 25 "REPLACE THIS ONE?"
keys a
wait_for "the count" row_has 25 "3249 PLACES REPLACED"
keys F10
wait_for "the save" row_has 25 "SAVED big.txt"
keys C-q
status_is 0
cmp big.txt big.sed >&2 || fail "replace-all differs from sed"

# Tools leave mode, cursor and view as they were.
lines=""
for i in $(seq 40); do lines+="line $i of the letter\r\n"; done
printf "$lines" >tools.txt
start tools 80 25 tools.txt
wait_for "the file" row_has 1 "line 1 of"
for i in $(seq 30); do keys Down; done
for i in $(seq 3); do keys Up; done
keys Right Right IC
wait_for "the cursor placed" row_has 25 "Ln 28 Col 3"
row_has 25 "EDIT " || fail "not in overwrite mode"
view=$(row 1)
for tool in "F2 Enter" "F5 Enter Home" "F4 Home" "F7 Enter" "F9 w 4"; do
    # The tool's key, then (once it waits: a tool may throw away keys typed
    # ahead) the ones that leave it.
    for key in $tool; do
        keys "$key"
        sleep 0.4
    done
    wait_for "the editor after $tool" row_has 25 "Ln 28 Col 3"
    row_has 25 "EDIT " || fail "$tool: the mode changed"
    [ "$(row 1)" = "$view" ] || fail "$tool: the view moved"
done
keys C-q
status_is 0

# 120x40: the whole terminal; a tool's screen centred.
start wide 120 40 tools.txt
wait_for "the status row on row 40" row_has 40 "Ln 1 Col 1"
row_has 39 "line 39 of the letter" || fail "row 39 does not show line 39"
keys F4
wait_for "the calculator in the middle" row_has 32 "                    CALCULATOR"
sleep 0.3
keys Home
wait_for "the editor again" row_has 40 "Ln 1 Col 1"
keys C-q
status_is 0

# 60x20: the message; typing is ignored; Ctrl-Q leaves.
start small 60 20 tools.txt
wait_for "the message" pane_has "THE EDITOR NEEDS 80x25"
keys -l "ignored"
keys C-q
status_is 0
grep -q ignored tools.txt && fail "a key typed on the small terminal changed the file"
echo "terminal editor day check passed"
