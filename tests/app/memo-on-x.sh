#!/bin/sh
# Runs the log view's tests on a virtual X display with a window manager,
# where the platform has a primary selection for the tests to read back.
# Exits with the tests' status, 77 when a tool is missing.
#
# Usage: tests/app/memo-on-x.sh APP-TESTS
set -eu
. "$(dirname "$0")/x-session.sh"
x_need_tools xvfb-run xauth openbox xprop
x_session_enter "$@"

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
x_wait_manager
QT_QPA_PLATFORM=xcb "$1" --gtest_filter='Memo.*'
