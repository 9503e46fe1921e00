#!/usr/bin/env bash
# The file window on a real terminal (a tmux pane): the filespec is typed,
# the file's first page shows in the frame, Down and PgDn move through it,
# Ins appends a line, F1 finds a text, and Home leaves with the terminal
# settings as they were.
#
# Usage: terminal_filewindow.sh TORVALE [ignored]
set -u

torvale=$(realpath "$1")
. "$(dirname "$(realpath "$0")")/tty_common.bash" window
session=win

for i in $(seq 1 30); do printf 'line %02d of the file\r\n' "$i"; done >VIEW.TXT

top_line_is() { row 15 | grep -qF "$1"; }
strip_shown() { row 25 | grep -qF "F1=SEARCH"; }
prompt_shown() { row 25 | grep -qF "FILESPEC:"; }
hit_shown() { row 25 | grep -qF "ENT=CONT"; }

cmd="stty -a >before; TORVALE_BLOCK=W.BLK $(printf %q "$torvale") run filewindow --block W.BLK --file-name W"
cmd+=" --save SAVED.QV; echo \$? >status; stty -a >after; sleep 30"
tmx -f tmux.conf new-session -d -s win -x 80 -y 25 -c "$work" "$cmd" || fail "tmux could not start"

wait_for "the filespec prompt" prompt_shown
tmx send-keys -t win -l "view.txt"
tmx send-keys -t win Enter
wait_for "the first page" top_line_is "line 01 of the file"
wait_for "the key strip" strip_shown
row 23 | grep -qF "line 09 of the file" || fail "line 9 is not on row 23"
row 14 | grep -qF "╔" || fail "no top frame"
tmx send-keys -t win Down
wait_for "the next line" top_line_is "line 02 of the file"
tmx send-keys -t win NPage
wait_for "the next page" top_line_is "line 11 of the file"
tmx send-keys -t win IC
wait_for "the line after Ins" top_line_is "line 12 of the file"
tmx send-keys -t win F1
tmx send-keys -t win -l "of the"
tmx send-keys -t win Enter
wait_for "the search hit" hit_shown
tmx send-keys -t win Escape
wait_for "the key strip after Esc" strip_shown
tmx send-keys -t win Home
wait_for "the program to end" file_done after

[ "$(cat status)" = 0 ] || fail "exit status $(cat status)"
"$torvale" doc show SAVED.QV >out || fail "the document was not saved"
grep -qF "last_line=2" out || fail "the appended line is missing: $(cat out)"
grep -qF "line 2 [1,255,0] line 11 of the file" out || fail "wrong line appended: $(cat out)"
size='s/rows [0-9]+; columns [0-9]+;//'
diff <(sed -E "$size" before) <(sed -E "$size" after) >&2 || fail "terminal settings not restored"
echo "file window terminal checks passed"
