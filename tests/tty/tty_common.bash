# Shared by the real-terminal checks (tests/tty/*.sh): a tmux server on a
# socket of our own in a scratch folder, the pane's text, failing with the
# pane shown, and waiting for a condition. Source it with the socket's name:
#   . "$(dirname "$0")/tty_common.bash" NAME
# It sets $work (the scratch folder, the current folder from then on) and
# removes both when the script ends.

if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed; this check of the real terminal needs it" >&2
    exit 1
fi

work=$(mktemp -d)
socket="tv-$1-$$"
tmx() { tmux -L "$socket" "$@"; }
cleanup() {
    tmx kill-server >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
# No status line: the pane is the whole window. No user configuration.
printf 'set -g status off\n' >tmux.conf
unset TMUX
export TERM=${TERM:-xterm}
[ "$TERM" = dumb ] && export TERM=xterm

session=""
pane() { tmx capture-pane -p -t "$session" 2>/dev/null; }
# row N: row N of the pane; row_has N TEXT: that row holds TEXT.
row() { pane | sed -n "${1}p"; }
row_has() { row "$1" | grep -qF -- "$2"; }

fail() {
    echo "FAIL ($session): $*" >&2
    echo "--- pane:" >&2
    pane >&2
    exit 1
}

# wait_for WHAT COMMAND...: retries COMMAND until it succeeds, at most 10 s.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

file_done() { [ -s "$1" ]; }
