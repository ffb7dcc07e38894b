# Shell helpers for the scripts that drive the real program on a virtual X
# display: sourced, not run. Needs xvfb-run, xauth, openbox, xdotool and
# xprop (x11-utils).

# Exits with 77, a skipped test, when one of the tools is missing.
x_need_tools() { # tool...
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed" >&2
            exit 77
        fi
    done
}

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

# Starts the window manager and the program; QUORVANT_PID names the program,
# QUORVANT_LOG the file that takes its output for this run.
x_session_start() { # program
    QUORVANT_LOG=$(mktemp)
    openbox >/dev/null 2>&1 &
    QUORVANT_WM_PID=$!
    trap x_session_stop EXIT
    x_wait_manager
    "$1" >"$QUORVANT_LOG" 2>&1 &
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
    rm -f "$QUORVANT_LOG"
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

# Prints "X Y WIDTH HEIGHT" of a window's client area on the screen.
x_client_geometry() { # window
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 }
        END { print x, y, w, h }'
}

# Prints "X Y WIDTH HEIGHT" of the frame that the window manager draws round
# a window, from its client area and _NET_FRAME_EXTENTS.
x_frame_geometry() { # window
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr ',' ' ')
    set -- $(x_client_geometry "$1") $extents
    [ $# -eq 8 ] || return 1
    echo "$(($1 - $5)) $(($2 - $7)) $(($3 + $5 + $6)) $(($4 + $7 + $8))"
}

# True when the rectangle X Y W H is centred on the rectangle X2 Y2 W2 H2
# within a pixel.
x_centred_on() { # x y w h x2 y2 w2 h2
    dx=$((2 * $1 + $3 - 2 * $5 - $7))
    dy=$((2 * $2 + $4 - 2 * $6 - $8))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}

# Opens a title of the main window's menu bar with the mouse: "File" or
# "Help". The titles stand at the left of the menu bar and scale with the
# window, whose client area is 483 pixels wide at a scale of 1.
x_open_menu() { # window title
    set -- "$1" "$2" $(x_client_geometry "$1")
    case $2 in
    File) left=15 ;;
    Help) left=50 ;;
    *) return 1 ;;
    esac
    xdotool mousemove --window "$1" $((left * $5 / 483)) $((9 * $5 / 483)) click 1
}
