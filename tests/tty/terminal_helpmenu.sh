#!/usr/bin/env bash
# The terminal console end to end, in a real terminal (a tmux pane): the help
# menu is drawn, a topic key shows its help page, Home goes back to the menu
# and Home again leaves; Ctrl-C breaks out; a window smaller than 80x25 gets
# the notice and, once enlarged, the screen. After every way out the terminal
# settings must be exactly what they were before, and the normal screen back.
#
# Usage: terminal_helpmenu.sh TORVALE HELP.QV
set -u

torvale=$(realpath "$1")
help_file=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/tty_common.bash" tty
cp "$help_file" HELP.QV
# The pane's text as one line with runs of blanks squeezed.
pane_joined() { pane | tr '\n' ' ' | tr -s ' '; }

menu_title=" H E L P   S C R E E N   M E N U"
shows_menu() { pane | grep -qF -- "$menu_title"; }
shows_notice() { pane_joined | grep -qF "needs a terminal of at least 80 columns and 25 rows; this one has $1"; }

# start NAME WIDTH HEIGHT: runs the help menu in a new detached tmux window,
# saving the terminal settings before and after and the exit status.
start() {
    session=$1
    local cmd
    # The shell survives a Ctrl-C meant for the program (a caught signal is
    # back to its default in the program).
    cmd="trap 'true' INT; stty -a >$1.before; TORVALE_BLOCK=$1.BLK TORVALE_PRINTER=$1.PRN $(printf %q "$torvale") run helpmenu;"
    cmd+=" echo \$? >$1.status; stty -a >$1.after; sleep 30"
    tmx -f tmux.conf new-session -d -s "$1" -x "$2" -y "$3" -c "$work" "$cmd" || fail "tmux could not start"
    local size
    size=$(tmx display-message -p -t "$1" '#{pane_width}x#{pane_height}')
    [ "$size" = "$2x$3" ] || fail "the pane is $size, not $2x$3"
}

# finished NAME STATUS: the program ended with STATUS, the terminal settings
# are as before, and the alternate screen was left.
finished() {
    wait_for "the program to end" file_done "$1.after"
    [ "$(cat "$1.status")" = "$2" ] || fail "exit status $(cat "$1.status"), expected $2"
    # The window size may differ; every setting must not.
    local size='s/rows [0-9]+; columns [0-9]+;//'
    diff <(sed -E "$size" "$1.before") <(sed -E "$size" "$1.after") >&2 || fail "terminal settings not restored"
    grep -qE '(^|[ ;])icanon([ ;]|$)' "$1.after" || fail "icanon is off after the run"
    grep -qE '(^|[ ;])echo([ ;]|$)' "$1.after" || fail "echo is off after the run"
    if shows_menu; then fail "the program's screen is still shown"; fi
}

# Page 2 of the help file, shown by "3", is records 17.. on rows 1... Row 1
# mixes box glyphs (shown as UTF-8) with text, so it is compared by its ASCII
# words; the first row that is plain ASCII is compared exactly.
ascii_words() { LC_ALL=C tr -c ' -~' ' ' | tr -s ' ' | sed 's/^ //; s/ $//'; }
record() { dd if=HELP.QV bs=80 skip=$(($1 - 1)) count=1 2>/dev/null; }
page2_words=$(record 17 | ascii_words)
[ -n "$page2_words" ] || { echo "FAIL: $help_file has no text in record 17" >&2; exit 1; }
page2_row=0 page2_text=""
for r in $(seq 1 24); do
    text=$(record $((16 + r)) | LC_ALL=C tr -c ' -~' '\001' | sed 's/ *$//')
    if [ -n "$text" ] && ! printf %s "$text" | LC_ALL=C grep -q $'\001'; then
        page2_row=$r page2_text=$text
        break
    fi
done
[ "$page2_row" -gt 0 ] || { echo "FAIL: page 2 of $help_file has no plain ASCII row" >&2; exit 1; }
shows_page2() {
    local shown
    shown=$(pane)
    [ "$(head -n 1 <<<"$shown" | ascii_words)" = "$page2_words" ] &&
        [ "$(sed -n "${page2_row}p" <<<"$shown" | sed 's/ *$//')" = "$page2_text" ]
}

# The menu, a page, back to the menu, out.
start walk 80 25
wait_for "the menu" shows_menu
tmx send-keys -t walk 3
wait_for "help page 2" shows_page2
if shows_menu; then fail "the menu is still shown on page 2"; fi
tmx send-keys -t walk Home
wait_for "the menu again" shows_menu
tmx send-keys -t walk Home
finished walk 0

# Ctrl-C breaks out, and the terminal is restored all the same.
start interrupt 80 25
wait_for "the menu" shows_menu
tmx send-keys -t interrupt C-c
finished interrupt 130

# Too small a window: the notice, then the screen once the window is enlarged.
start small 60 20
wait_for "the notice" shows_notice 60x20
tmx resize-window -t small -x 80 -y 25
wait_for "the menu after enlarging" shows_menu
tmx send-keys -t small Home
finished small 0

echo "terminal checks passed"
