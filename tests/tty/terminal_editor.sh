#!/usr/bin/env bash
# The stand-in editor on a real terminal (a tmux pane): a document opens,
# the cursor moves, typed text shows, F10 saves, Ctrl-Q leaves, and the
# terminal settings are as they were before.
#
# Usage: terminal_editor.sh TORVALE [ignored]
set -u

torvale=$(realpath "$1")
. "$(dirname "$(realpath "$0")")/tty_common.bash" editor
session=ed

printf 'first line\xfe10\xfe60\xfe0\xfe\r\nsecond line\x14\xfe10\xfe60\xfe0\xfe\r\n' >DOC.QV

cmd="stty -a >before; $(printf %q "$torvale") edit DOC.QV; echo \$? >status; stty -a >after; sleep 30"
tmx -f tmux.conf new-session -d -s ed -x 80 -y 25 -c "$work" "$cmd" || fail "tmux could not start"

wait_for "the document" row_has 1 "first line"
wait_for "the status row" row_has 25 "F1=KEYS"
row_has 2 "second line" || fail "line 2 is not on row 2"
row_has 25 "Ln 1 Col 1" || fail "the status row does not show line 1"
tmx send-keys -t ed Down
wait_for "the cursor on line 2" row_has 25 "Ln 2 Col 1"
tmx send-keys -t ed End
tmx send-keys -t ed -l " typed here"
wait_for "the typed text" row_has 2 "second line typed here"
tmx send-keys -t ed Up
wait_for "the cursor back on line 1" row_has 25 "Ln 1 Col"
tmx send-keys -t ed F10
wait_for "the save" row_has 25 "SAVED DOC.QV"
tmx send-keys -t ed C-q
wait_for "the editor to end" file_done after

[ "$(cat status)" = 0 ] || fail "exit status $(cat status), expected 0"
size='s/rows [0-9]+; columns [0-9]+;//'
diff <(sed -E "$size" before) <(sed -E "$size" after) >&2 || fail "terminal settings not restored"
grep -qE '(^|[ ;])icanon([ ;]|$)' after || fail "icanon is off after the run"
grep -qE '(^|[ ;])echo([ ;]|$)' after || fail "echo is off after the run"
if row_has 25 "F1=KEYS"; then fail "the editor's screen is still shown"; fi
grep -aq "second line typed here" DOC.QV || fail "the saved file lacks the typed text"
[ -s DOC.BAK ] || fail "no DOC.BAK beside the saved file"
echo "terminal editor check passed"
