#!/bin/sh
# Starts the program on a virtual X display with a window manager and saves a
# screenshot of the whole screen. With --about the about box is opened first,
# through the Help menu.
#
# Usage: tests/app/screenshot.sh [--about] PROGRAM OUTPUT.png
set -eu
. "$(dirname "$0")/x-session.sh"
x_session_enter "$@"

about=no
if [ "${1:-}" = "--about" ]; then
    about=yes
    shift
fi
if [ $# -ne 2 ]; then
    echo "usage: $0 [--about] PROGRAM OUTPUT.png" >&2
    exit 2
fi
program=$1
output=$2

x_session_start "$program"
main=$(x_wait_window "Quorvant v1.0")
xdotool windowactivate --sync "$main"
sleep 0.5
if [ "$about" = yes ]; then
    # The Help menu, then its last item.
    x_open_menu "$main" Help
    sleep 0.3
    xdotool key Up Return
    x_wait_window "About Quorvant" >/dev/null
    sleep 0.5
fi
import -window root "$output"
echo "saved $output"
