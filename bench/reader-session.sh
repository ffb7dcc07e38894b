#!/usr/bin/env bash
# Runs a program as a screen reader's user does, inside dbus-run-session: the
# accessibility bus (at-spi-bus-launcher, which starts at-spi2-registryd) and
# text-listener.py, registered for text changes, come up before it, and
# QT_ACCESSIBILITY=1 is set for it. Writes the listener's output to Counts:
# "ready", then "events N bytes B largest L" after the program ended.
#   dbus-run-session -- bash bench/reader-session.sh COUNTS PROGRAM [ARGS...]
set -euo pipefail

counts=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
listen_seconds=${LISTEN_SECONDS:-900}

# Waits up to ten seconds for a condition.
within_10s() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    ((tries <= 100)) || return 1
    sleep 0.1
  done
}
bus_up() {
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress >/dev/null 2>&1
}
listening() { grep -qx ready "$counts"; }

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
stop_launcher() { kill "$launcher" 2>/dev/null || true; }
trap stop_launcher EXIT
within_10s bus_up || { echo "reader-session: no accessibility bus" >&2; exit 1; }

/usr/bin/python3 "$here/text-listener.py" --timeout "$listen_seconds" >"$counts" &
listener=$!
within_10s listening || { echo "reader-session: the listener did not start" >&2; exit 1; }

status=0
QT_ACCESSIBILITY=1 "$@" || status=$?
# Events still on their way when the program ended reach the listener first.
sleep 0.5
kill -TERM "$listener" 2>/dev/null || true
wait "$listener" || true
exit "$status"
