#!/usr/bin/env bash
# The terminal console in a real terminal (a tmux pane), beyond the help menu
# walk: NO_COLOR draws without colours (reverse video for prompts and
# errors), a locale that is not UTF-8 gets line drawings and ASCII instead of
# UTF-8, Ctrl+Z suspends and the screen comes back when the program is
# continued, a program waiting for a key uses no CPU, and SIGTERM and SIGHUP
# restore the terminal as Ctrl+C does.
#
# Usage: terminal_modes.sh TORVALE HELP.QV
set -u

torvale=$(realpath "$1")
help_file=$(realpath "$2")
. "$(dirname "$(realpath "$0")")/tty_common.bash" modes
cp "$help_file" HELP.QV
unset NO_COLOR

menu_title=" H E L P   S C R E E N   M E N U"
shows_menu() { pane | grep -qF -- "$menu_title"; }
shows_text() { pane | grep -qF -- "$1"; }
file_done_or_empty() { [ -e "$1" ]; }

# start NAME ENV ARGS: runs `torvale run ARGS` with the settings ENV in a new
# 80x25 tmux window; the program's own output bytes go to NAME.raw, its pid
# to NAME.pid, its exit status to NAME.status. The shell catches INT so that
# only the program is interrupted.
# With job control on (set -m) the program runs as a job of its own, as in an
# interactive shell: Ctrl+Z stops it (a job without a shell to come back to
# would not be stopped) and the shell brings it back with fg once the test
# leaves NAME.resume. Only where Ctrl+Z is tried: a job-control shell would
# take a Ctrl+C meant for the program as its own end.
start() {
    session=$1
    local env=$2
    shift 2
    local cmd
    cmd="${job_control:+set -m;} trap 'true' INT; stty -a >$session.before; sleep 0.3;"
    cmd+=" env $env TORVALE_BLOCK=$session.BLK TORVALE_PRINTER=$session.PRN sh -c 'echo \$\$ >$session.pid; exec \"\$0\" \"\$@\"'"
    cmd+=" $(printf '%q ' "$torvale" run "$@"); st=\$?;"
    cmd+=" while [ \$st -eq 148 ]; do touch $session.stopped; while [ ! -e $session.resume ]; do sleep 0.1; done; fg >/dev/null; st=\$?; done;"
    cmd+=" echo \$st >$session.status; stty -a >$session.after; sleep 30"
    tmx -f tmux.conf new-session -d -s "$session" -x 80 -y 25 -c "$work" "$cmd" || fail "tmux could not start"
    tmx pipe-pane -o -t "$session" "cat >>$work/$session.raw"
    wait_for "the program to start" file_done "$session.pid"
}

finished() {
    wait_for "the program to end" file_done "$1.after"
    [ "$(cat "$1.status")" = "$2" ] || fail "exit status $(cat "$1.status"), expected $2"
    local size='s/rows [0-9]+; columns [0-9]+;//'
    diff <(sed -E "$size" "$1.before") <(sed -E "$size" "$1.after") >&2 || fail "terminal settings not restored"
    if shows_menu; then fail "the program's screen is still shown"; fi
}

# SGR parameters that set a colour: 30-37, 40-47, 90-97, 38;..., 48;...
colour_sgr='\x1b\[([0-9]*;)*(3[0-8]|4[0-8]|9[0-7])(;[0-9]*)*m'

# NO_COLOR: the error screen's prompt and error text in reverse video, no colours.
start nocolor "NO_COLOR=1" TORVALEX --set error_number=53 --file-name A:X.DOC
wait_for "the error line" shows_text "ERROR CODE: 53  -  FILE NOT FOUND: A:X.DOC"
LC_ALL=C grep -qaP "$colour_sgr" nocolor.raw && fail "colours sent despite NO_COLOR"
LC_ALL=C grep -qaF $'\x1b[0;7m' nocolor.raw || fail "no reverse video for the prompt and the error"
tmx send-keys -t nocolor x
finished nocolor 0
# ...and the same screen in colour without it.
start colour "" TORVALEX --set error_number=53
wait_for "the error line" shows_text "ERROR CODE: 53"
LC_ALL=C grep -qaP "$colour_sgr" colour.raw || fail "no colours without NO_COLOR"
tmx send-keys -t colour x
finished colour 0

# A locale that is not UTF-8: no byte above 127 is sent; the box is drawn
# with the line-drawing set (or ASCII), and the menu is readable.
start latin "LC_ALL=C LANG=C" helpmenu
wait_for "the menu" shows_menu
LC_ALL=C grep -qaP '[\x80-\xff]' latin.raw && fail "UTF-8 bytes sent in the C locale"
# tmux marks cells of the line-drawing set with SO in an escaped capture.
tmx capture-pane -e -p -t latin | LC_ALL=C grep -qaF $'\x0e' || fail "the box is not drawn with the line-drawing set"
tmx send-keys -t latin Home
finished latin 0

# Ctrl+Z: the terminal comes back as it was; continued, the screen returns.
job_control=1 start suspend "" helpmenu
wait_for "the menu" shows_menu
tmx send-keys -t suspend C-z
wait_for "the program to stop" file_done_or_empty suspend.stopped
not_menu() { ! shows_menu; }
wait_for "the normal screen while stopped" not_menu
touch suspend.resume
wait_for "the menu after resuming" shows_menu
tmx send-keys -t suspend 3
wait_for "keys after resuming" not_menu
tmx send-keys -t suspend Home
wait_for "the menu again" shows_menu
tmx send-keys -t suspend Home
finished suspend 0

# Waiting for a key uses no CPU: the copies field of the print formatter
# blinks its cursor while it waits; over 2 seconds the process may use less
# than 20 ms of CPU time.
start idle "" propprint --request 1
wait_for "the copies prompt" shows_text "NUMBER of COPIES:"
sleep 0.5
ticks() { awk '{print $14 + $15}' "/proc/$(cat idle.pid)/stat"; }
before=$(ticks)
sleep 2
after=$(ticks)
hz=$(getconf CLK_TCK)
used_ms=$(( (after - before) * 1000 / hz ))
[ "$used_ms" -lt 20 ] || fail "used $used_ms ms of CPU time in 2 s of waiting"
tmx send-keys -t idle C-c
finished idle 130

# SIGTERM and SIGHUP restore the terminal as Ctrl+C does.
for sig in TERM HUP; do
    start "sig$sig" "" helpmenu
    wait_for "the menu" shows_menu
    kill -s "$sig" "$(cat "sig$sig.pid")"
    finished "sig$sig" $((128 + $(kill -l "$sig")))
done

echo "terminal mode checks passed"
