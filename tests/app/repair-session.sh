#!/bin/sh
# Works the program the way a user does, on a virtual X display with a window
# manager. Checks that the main window's frame comes up centred on the screen
# and the about box's centred over it, and that the about command brings the
# box back after it was minimised. Then repairs a damaged archive: Alt+R, the
# archive's path typed into the open dialog, Enter; checks the rebuilt
# archive and the log, read back through the clipboard (select all, copy)
# right after a menu opened with the mouse was closed with Escape, and ends
# the program with Alt+X. Exits 0 when all holds, 1 when not, 77 when a tool
# is missing.
#
# Usage: tests/app/repair-session.sh PROGRAM [SCREENSHOT.png]
set -eu
. "$(dirname "$0")/x-session.sh"
x_need_tools xvfb-run xauth openbox xdotool xprop xclip
x_session_enter "$@"

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 PROGRAM [SCREENSHOT.png]" >&2
    exit 2
fi
program=$1
screenshot=${2:-}
work=$(mktemp -d)

le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# A stored entry's local header, name and data (APPNOTE 4.3.7); the crc-32
# is not checked by the repair, so any value does. The uncompressed size is
# the data's unless given.
stored_entry() { # name data [uncompressed size]
    printf 'PK\003\004'
    le16 20; le16 0; le16 0; le16 0; le16 0
    le32 305419896; le32 ${#2}; le32 ${3:-${#2}}; le16 ${#1}; le16 0
    printf '%s%s' "$1" "$2"
}

# Junk in front, two good entries around one that claims more compressed
# than uncompressed bytes, and an end cut off in a fourth header.
archive="$work/damaged backup.zip"
{
    printf 'junk before the archive'
    stored_entry hello.txt 'Hello, world'
    stored_entry broken.bin 'twelve bytes' 5
    stored_entry docs/notes.txt 'Some notes'
    printf 'PK\003\004'
    le16 20
} >"$archive"
target="$work/damaged backup_repaired.zip"

fail() {
    echo "FAILED: $*" >&2
    sed 's/^/program: /' "$QUORVANT_LOG" >&2 || true
    [ -n "$screenshot" ] && import -window root "$screenshot"
    rm -rf "$work"
    exit 1
}

x_session_start "$program"
main=$(x_wait_window "Quorvant v1.0") || fail "the main window did not come up"
xdotool windowactivate --sync "$main"
sleep 0.5
screen=$(xwininfo -root | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print 0, 0, w, h }')
main_frame=$(x_frame_geometry "$main") || fail "the main window has no frame"
# shellcheck disable=SC2086
x_centred_on $main_frame $screen || fail "the main window's frame ($main_frame) is not centred on the screen ($screen)"

# The about command, through the Help menu's last item.
choose_about() {
    xdotool windowactivate --sync "$main"
    x_open_menu "$main" Help
    sleep 0.3
    xdotool key Up Return
}
choose_about
about=$(x_wait_window "About Quorvant") || fail "the about command brought no about box"
sleep 0.5
about_frame=$(x_frame_geometry "$about") || fail "the about box has no frame"
# shellcheck disable=SC2086
x_centred_on $about_frame $main_frame ||
    fail "the about box's frame ($about_frame) is not centred over the main window's ($main_frame)"
xdotool windowminimize --sync "$about"
choose_about
x_wait_window "About Quorvant" >/dev/null || fail "the about command did not bring back the minimised about box"
sleep 0.5
[ "$(xdotool getactivewindow)" = "$about" ] || fail "the about box came back inactive"
[ "$(x_frame_geometry "$about")" = "$about_frame" ] || fail "the about box came back elsewhere"
xdotool key Return
sleep 0.5
! xdotool search --onlyvisible --name "^About Quorvant\$" >/dev/null 2>&1 || fail "Enter did not hide the about box"
xdotool windowactivate --sync "$main"
sleep 0.3

xdotool key --clearmodifiers alt+r
dialog=$(x_wait_window "Open") || fail "Alt+R brought no open dialog"
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool type --delay 15 "$archive"
sleep 0.3
xdotool key Return
tries=0
while xdotool search --onlyvisible --name "^Open\$" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt 5 ] || fail "the open dialog stayed up"
    # A completion list may have taken the first Return.
    xdotool key Return
    sleep 0.5
done

tries=0
until [ -s "$target" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 50 ] || fail "no rebuilt archive at $target"
    sleep 0.2
done
[ "$(head -c 4 "$target" | od -An -c | tr -d ' ')" = PK003004 ] || fail "the rebuilt archive does not start with a local header"

xdotool windowactivate --sync "$main"
sleep 0.3
# A menu closed with Escape leaves the keyboard where a user can see it.
x_open_menu "$main" File
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
log=$(xclip -o -selection clipboard) || fail "nothing on the clipboard"
tab=$(printf '\t')
expected="Processing $archive

Recovered OK:${tab}hello.txt
Corrupted file:${tab}broken.bin
Recovered OK:${tab}docs/notes.txt

Recovered 2 out of 3 files.

Old zip file: ${tab}$archive
New zip file: ${tab}$target"
if [ "$log" != "$expected" ]; then
    printf 'the log reads:\n%s\n' "$log" >&2
    fail "the log is not the repair's"
fi

[ -n "$screenshot" ] && import -window root "$screenshot"
xdotool key --clearmodifiers alt+x
x_wait_exit || fail "Alt+X did not end the program cleanly"
rm -rf "$work"
echo "repair session passed"
