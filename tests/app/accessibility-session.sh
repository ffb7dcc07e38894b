#!/bin/sh
# Runs the tests of what a screen reader is told (MemoAccessibleEvents) where
# Qt's AT-SPI bridge is on: a virtual X display with a window manager, a
# session bus of its own and an accessibility bus on it. Exits with the
# tests' status, 1 when they were skipped because the bridge stayed off, 77
# when a tool is missing.
#
# Usage: tests/app/accessibility-session.sh APP-TESTS
set -eu
launcher=
for dir in /usr/libexec /usr/lib/at-spi2-core /usr/lib/at-spi2; do
    if [ -x "$dir/at-spi-bus-launcher" ]; then
        launcher=$dir/at-spi-bus-launcher
    fi
done
. "$(dirname "$0")/x-session.sh"
x_need_tools xvfb-run xauth openbox xprop dbus-run-session
if [ -z "$launcher" ]; then
    echo "skipped: at-spi-bus-launcher (at-spi2-core) is not installed" >&2
    exit 77
fi
if [ $# -ne 1 ]; then
    echo "usage: $0 APP-TESTS" >&2
    exit 2
fi
if [ -z "${QUORVANT_BUS_SESSION:-}" ]; then
    QUORVANT_BUS_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi
x_session_enter "$@"

"$launcher" --launch-immediately >/dev/null 2>&1 &
bus=$!
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$bus" "$wm" 2>/dev/null || true' EXIT
x_wait_manager

output=$(mktemp)
status=0
QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$1" --gtest_filter='MemoAccessibleEvents.*' >"$output" 2>&1 || status=$?
cat "$output"
if grep -q '^\[  SKIPPED \]' "$output"; then
    echo "the accessibility bridge did not come on" >&2
    status=1
fi
rm -f "$output"
exit "$status"
