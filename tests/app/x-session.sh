# Shell helpers for the scripts that drive the real program on a virtual X
# display: sourced, not run. Needs xvfb-run, xauth, openbox, xdotool and
# xprop (x11-utils).

# Runs the calling script again inside a fresh virtual display, unless it
# already runs inside one.
x_session_enter() {
    if [ -z "${QUORVANT_X_SESSION:-}" ]; then
        QUORVANT_X_SESSION=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
    fi
    unset QT_QPA_PLATFORM
    # For a program built with the sanitizers.
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp}"
}

# Starts the window manager and the program; QUORVANT_PID names the program.
x_session_start() { # program
    openbox >/dev/null 2>&1 &
    QUORVANT_WM_PID=$!
    trap x_session_stop EXIT
    x_wait_manager
    "$1" >"${TMPDIR:-/tmp}/quorvant-session.log" 2>&1 &
    QUORVANT_PID=$!
}

# Waits up to ten seconds for the program to end; gives its exit status.
x_wait_exit() {
    tries=0
    while kill -0 "$QUORVANT_PID" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -ge 50 ]; then
            echo "the program did not end" >&2
            return 1
        fi
        sleep 0.2
    done
    status=0
    wait "$QUORVANT_PID" || status=$?
    QUORVANT_PID=
    return "$status"
}

x_session_stop() {
    kill "${QUORVANT_PID:-}" 2>/dev/null || true
    kill "$QUORVANT_WM_PID" 2>/dev/null || true
    wait 2>/dev/null || true
}

# Waits until the window manager runs: a window mapped while it starts up may
# stay unmapped.
x_wait_manager() {
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 50 ]; then
            echo "the window manager did not start" >&2
            return 1
        fi
        sleep 0.2
    done
}

# Prints the id of the visible window whose title is exactly Title, waiting
# up to ten seconds for it.
x_wait_window() { # title
    tries=0
    while [ "$tries" -lt 50 ]; do
        window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        tries=$((tries + 1))
        sleep 0.2
    done
    echo "no window titled '$1' came up" >&2
    return 1
}
