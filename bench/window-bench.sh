#!/usr/bin/env bash
# Times a repair through the window as a user does it, next to salvage-file on
# the same input in the same interleaved rounds, on a virtual X display with
# a window manager: Alt+R, the input's path typed into the open dialog, and
# the time from Enter until the window answers with its log's last line
# (Ctrl+End, Shift+Home, Ctrl+C, read back through the clipboard). Peak
# memory comes from /usr/bin/time -v, also for a repair of an empty file.
# The first round is a warm-up; it checks the whole log, read through the
# clipboard, against salvage-file's lines. Two more programs in the same
# rounds: plaintext-log, the same lines in a read-only QPlainTextEdit in one
# insertion, and with SCREEN_READER=1 the window with a screen reader's
# listener registered for text changes (reader-session.sh).
#   BENCH_DIR      scratch folder for inputs and outputs (default /tmp/quorvant-window-bench)
#   ROUNDS         measured rounds (default 5)
#   INPUTS         the inputs to time, of the three below (default all)
#   WINDOW         the window program to time instead of a Release build of this checkout
#   PLAINTEXT      0 leaves out the QPlainTextEdit rows (default 1)
#   SCREEN_READER  1 adds the rows with a listening screen reader (default 0)
#   READER_INPUTS  the inputs for those rows (default cut-100000x200.zip)
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/inputs.sh"
missing_tool() {
  echo "window-bench: $1 is not installed${2:+ ($2)}" >&2
  exit 1
}
for tool in xvfb-run xauth openbox xdotool xprop xclip; do
  command -v "$tool" >/dev/null 2>&1 || missing_tool "$tool"
done
if [[ ${SCREEN_READER:-0} == 1 ]]; then
  command -v gdbus >/dev/null 2>&1 || missing_tool gdbus "bash scripts/install-deps.sh libglib2.0-bin"
  for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher /usr/libexec/at-spi2-registryd; do
    command -v "$tool" >/dev/null 2>&1 || missing_tool "$tool" "bash scripts/install-deps.sh at-spi2-core"
  done
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    missing_tool "pyatspi" "bash scripts/install-deps.sh python3-pyatspi"
fi
. "$repo/tests/app/x-session.sh"
x_session_enter "$@"

bench_dir=${BENCH_DIR:-/tmp/quorvant-window-bench}
rounds=${ROUNDS:-5}
driver=$repo/build-bench/bench/salvage-file
plaintext_log=$repo/build-bench/bench/plaintext-log
window_build=$repo/build-release
program=${WINDOW:-$window_build/src/app/quorvant}
mib=$((1 << 20))

read -r -a inputs <<<"${INPUTS:-cut-100000x200.zip cut-1000000x11.zip signatures-16MiB.bin}"
# The programs timed beside salvage-file, on each input.
declare -A programs
for name in "${inputs[@]}"; do
  programs[$name]=window
  [[ ${PLAINTEXT:-1} == 0 ]] || programs[$name]+=" plaintext"
done
if [[ ${SCREEN_READER:-0} == 1 ]]; then
  for name in ${READER_INPUTS:-cut-100000x200.zip}; do
    [[ -n ${programs[$name]:-} ]] || { echo "window-bench: $name is not among the inputs" >&2; exit 1; }
    programs[$name]+=" reader"
  done
fi
declare -A make_args=(
  [cut-100000x200.zip]="archive --entries 100000 --entry-size 200"
  [cut-1000000x11.zip]="archive --entries 1000000 --entry-size 11"
  [signatures-16MiB.bin]="signatures --size $((16 * mib))"
)

build_programs() {
  (
    cd "$repo"
    cmake --preset bench >/dev/null
    cmake --build --preset bench -j 4 --target salvage-file >/dev/null
    if [[ ${PLAINTEXT:-1} != 0 ]]; then
      [[ $(cmake --build --preset bench --target help) == *plaintext-log* ]] ||
        { echo "window-bench: plaintext-log needs Qt 6 Widgets (PLAINTEXT=0 leaves it out)" >&2; exit 1; }
      cmake --build --preset bench -j 4 --target plaintext-log >/dev/null
    fi
    [[ -z ${WINDOW:-} ]] || exit 0
    cmake --preset release >/dev/null
    cmake --build --preset release -j 4 --target quorvant >/dev/null
  )
}

make_all_inputs() {
  make_inputs window-bench
  : >"$bench_dir/empty.zip"
}

now() { echo "${EPOCHREALTIME/./}"; }

# Ends a process's descendants, deepest first: a screen reader's session runs
# the window three levels down.
end_descendants() { # pid
  local child
  for child in $(pgrep -P "$1"); do
    end_descendants "$child"
    kill "$child" 2>/dev/null || true
  done
}

fail() {
  echo "window-bench: $*" >&2
  sed 's/^/program: /' "$QUORVANT_LOG" >&2 || true
  [[ -z ${QUORVANT_PID:-} ]] || end_descendants "$QUORVANT_PID"
  exit 1
}

# Waits for a condition, polling every 10 ms, for at most Ms milliseconds.
poll() { # ms command...
  local deadline=$(($(now) + $1 * 1000))
  shift
  until "$@"; do
    (($(now) < deadline)) || return 1
    sleep 0.01
  done
}

# True when the clipboard holds the end of Line: the last row of the log's
# last line, which may wrap.
clipboard_ends() { # line
  local copied
  copied=$(xclip -o -selection clipboard 2>/dev/null) || return 1
  ((${#copied} >= 10)) && [[ $1 == *"$copied" ]]
}
dialog_shown() { xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1; }
dialog_gone() { ! dialog_shown; }

# True once the clipboard holds the whole log of a repair of Source.
copied_log_is_whole() { # source
  xclip -o -selection clipboard >"$bench_dir/log.txt" 2>/dev/null || return 1
  [[ "$(head -n 1 "$bench_dir/log.txt")" == "Processing $1" && "$(tail -n 1 "$bench_dir/log.txt")" == New* ]]
}

# The window's log of a repair of Source: the lines around salvage-file's.
expected_log() { # source lines-file
  printf 'Processing %s\n\n' "$1"
  head -n -1 "$2"
  printf '\n%s\n\n' "$(tail -n 1 "$2")"
  printf 'Old zip file: \t%s\nNew zip file: \t%s' "$1" "${1%.*}_repaired.zip"
}

# Starts Program (window, reader or plaintext) for a repair of In; sets
# QUORVANT_PID and main, the window that takes the keys.
start_program() { # program in target
  local timed=(/usr/bin/time -v -o "$bench_dir/time.log")
  case $1 in
  window) "${timed[@]}" "$program" >"$QUORVANT_LOG" 2>&1 & ;;
  reader)
    rm -f "$bench_dir/reader.counts"
    dbus-run-session -- bash "$repo/bench/reader-session.sh" "$bench_dir/reader.counts" \
      "${timed[@]}" "$program" >"$QUORVANT_LOG" 2>&1 &
    ;;
  plaintext) "${timed[@]}" "$plaintext_log" "$2" "$3" >"$QUORVANT_LOG" 2>&1 & ;;
  esac
  QUORVANT_PID=$!
  if [[ $1 == plaintext ]]; then
    main=$(x_wait_window plaintext-log) || fail "plaintext-log did not come up"
  else
    main=$(x_wait_window "Quorvant v1.0") || fail "the main window did not come up"
  fi
}

repair_started() { grep -qx repairing "$QUORVANT_LOG"; }

# Starts the repair of In and sets start: for the window Alt+R, In typed into
# the open dialog and the Return that closes it; for plaintext-log a Return,
# which it answers on standard output.
start_repair() { # program in
  local dialog tries=0
  if [[ $1 == plaintext ]]; then
    xdotool windowactivate --sync "$main"
    sleep 0.3
    until start=$(now) && xdotool key Return && poll 300 repair_started; do
      tries=$((tries + 1))
      ((tries < 5)) || fail "plaintext-log did not take the Return"
      xdotool windowactivate --sync "$main"
    done
    return
  fi
  # A window that comes up may miss the first keys.
  until dialog=$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null | head -n 1) && [[ -n $dialog ]]; do
    tries=$((tries + 1))
    ((tries <= 5)) || fail "Alt+R brought no open dialog"
    xdotool windowactivate --sync "$main"
    sleep 0.3
    xdotool key --clearmodifiers alt+r
    poll 3000 dialog_shown || true
  done
  xdotool windowactivate --sync "$dialog"
  sleep 0.3
  xdotool type --delay 20 "$2"
  sleep 0.5
  # A completion list may take a Return; the time runs from the Return that
  # closes the dialog.
  tries=0
  while true; do
    start=$(now)
    xdotool key Return
    poll 300 dialog_gone && break
    tries=$((tries + 1))
    ((tries < 5)) || fail "the open dialog stayed up"
  done
}

# One repair through the window (or plaintext-log): its round, wall time from
# the Return that starts the repair until the log's last line comes back,
# peak RSS in KiB, and for the reader the events, bytes of text and bytes of
# the largest event that the listener received.
measure_window() { # program name [check]
  local kind=$1 name=$2 check=${3:-} in=$bench_dir/$2 target start sent end rss main last heard=(0 0 0)
  target=${in%.*}_repaired.zip
  rm -f "$target" "$bench_dir/log.txt"
  sync
  start_program "$kind" "$in" "$target"
  start_repair "$kind" "$in"
  last="New zip file: "$'\t'"$target"
  # The probe goes out once the repair has started, and waits in the queue
  # while the window is busy; it goes again when it was lost.
  sleep 0.2
  while true; do
    xdotool key --window "$main" ctrl+End shift+Home ctrl+c
    sent=$(now)
    while ! clipboard_ends "$last" && (($(now) - sent < 5000000)); do sleep 0.01; done
    clipboard_ends "$last" && break
    ! kill -0 "$QUORVANT_PID" 2>/dev/null && fail "the $kind program ended during the repair of $name"
    (($(xdotool search --onlyvisible --name '^Quorvant v1.0$' 2>/dev/null | wc -l) < 2)) ||
      fail "the repair of $name ended in a message box"
    (($(now) - start < 600000000)) || fail "no answer from the $kind program on $name"
  done
  end=$(now)
  if [[ -n $check ]]; then
    xdotool key --window "$main" ctrl+a ctrl+c
    poll 120000 copied_log_is_whole "$in" || fail "the copied log does not start and end with the repair's lines"
    "$driver" "$in" "$bench_dir/out-salvage.zip" >"$bench_dir/salvage-lines.out"
    cmp -s "$bench_dir/log.txt" <(expected_log "$in" "$bench_dir/salvage-lines.out") ||
      fail "the $kind program's log of $name is not salvage-file's lines"
    cmp -s "$target" "$bench_dir/out-salvage.zip" || fail "the $kind program's archive of $name is not salvage-file's"
  fi
  xdotool windowactivate --sync "$main"
  sleep 0.2
  if [[ $kind == plaintext ]]; then
    xdotool key --clearmodifiers ctrl+q
  else
    xdotool key --clearmodifiers alt+x
  fi
  wait "$QUORVANT_PID" || fail "the $kind program did not end cleanly after $name"
  QUORVANT_PID=
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$bench_dir/time.log")
  if [[ $kind == reader ]]; then
    read -r -a heard < <(awk '$1 == "events" {print $2, $4, $6}' "$bench_dir/reader.counts")
    ((${#heard[@]} == 3)) || fail "the listener gave no counts after $name"
  fi
  echo "$round $name $kind $((end - start)) $rss 0 ${heard[*]}" >>"$results"
}

measure_salvage() { # name
  local name=$1 in=$bench_dir/$1 start end rss status=0
  rm -f "$bench_dir/out-salvage.zip"
  sync
  start=$(now)
  /usr/bin/time -v -o "$bench_dir/time.log" "$driver" "$in" "$bench_dir/out-salvage.zip" >"$bench_dir/salvage.out" ||
    status=$?
  end=$(now)
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$bench_dir/time.log")
  echo "$round $name salvage $((end - start)) $rss $status 0 0 0" >>"$results"
}

# Every program timed on some input, each after an empty repair as well.
timed_programs() {
  echo window
  [[ ${PLAINTEXT:-1} == 0 ]] || echo plaintext
  [[ ${SCREEN_READER:-0} != 1 ]] || echo reader
}

run_round() {
  local name check= kind order
  [[ $round != 0 ]] || check=1
  for kind in $(timed_programs); do
    measure_window "$kind" empty.zip
  done
  for name in "${inputs[@]}"; do
    cat "$bench_dir/$name" >/dev/null
    # Odd rounds start with salvage-file, even rounds end with it.
    if ((round % 2)); then
      read -r -a order <<<"salvage ${programs[$name]}"
    else
      read -r -a order <<<"$(printf '%s\n' ${programs[$name]} | tac | tr '\n' ' ')salvage"
    fi
    for kind in "${order[@]}"; do
      if [[ $kind == salvage ]]; then
        measure_salvage "$name"
      else
        measure_window "$kind" "$name" $check
      fi
    done
  done
}

print_table() {
  python3 - "$results" "$bench_dir" <<'PY'
import collections, os, statistics, sys

results, bench_dir = sys.argv[1], sys.argv[2]
targets = {"cut-100000x200.zip": 1, "cut-1000000x11.zip": 2, "signatures-16MiB.bin": None}
shown = {"window": "window", "reader": "window+reader", "plaintext": "QPlainTextEdit"}
peak_bound = 2.5 * 2**30
runs = collections.defaultdict(dict)
for line in open(results):
    round_, name, tool, micros, rss, status, events, text_bytes, largest = line.split()
    runs[name, tool][int(round_)] = (int(micros) / 1e6, int(rss) * 1024, int(status), int(events), int(text_bytes), int(largest))

def median(name, tool, field):
    return statistics.median(run[field] for run in runs[name, tool].values())

def lines(name):
    with open(os.path.join(bench_dir, "salvage-lines-" + name)) as f:
        return sum(1 for _ in f) + 6

row = "{:<22} {:<14} {:>9} {:>8} {:>9} {:>6} {:>9} {:>8} {:>8} {:>7} {:>8} {:>7}"
print(row.format("input", "program", "log lines", "time s", "salvage s", "ratio", "spread", "bound s", "of bound",
                 "verdict", "peak MiB", "B/line"))
heard = []
for name, extra in targets.items():
    for tool in shown:
        if (name, tool) not in runs:
            continue
        timed, salvage = runs[name, tool], runs[name, "salvage"]
        ratio = [timed[r][0] / salvage[r][0] for r in sorted(timed) if r in salvage]
        t, s = median(name, tool, 0), median(name, "salvage", 0)
        peak = max(run[1] for run in timed.values())
        if extra is None:
            bound, of_bound = "-", "-"
            verdict = "ok" if peak <= peak_bound else "BIG"
        else:
            bound_s = 3 * s + extra
            bound, of_bound, verdict = "%.3f" % bound_s, "%.2f" % (t / bound_s), "ok" if t <= bound_s else "SLOW"
        per_line = (peak - median("empty.zip", tool, 1) - os.path.getsize(os.path.join(bench_dir, name))) / lines(name)
        print(row.format(name, shown[tool], lines(name), "%.3f" % t, "%.3f" % s, "%.1f" % statistics.median(ratio),
                         "%.1f-%.1f" % (min(ratio), max(ratio)), bound, of_bound, verdict, "%.1f" % (peak / 2**20),
                         "%.0f" % per_line))
        if tool == "reader":
            heard.append("%s: %d events, %d bytes of text, %d in the largest (medians; after an empty repair,"
                         " of the typed file name, %d events)" % (name, median(name, tool, 3), median(name, tool, 4),
                                                                  median(name, tool, 5), median("empty.zip", tool, 3)))
print()
print("time s = median time from the Return that starts the repair until the log's last line is read back;")
print("window+reader = the window with a listener registered for text changes on an accessibility bus;")
print("QPlainTextEdit = plaintext-log, the same lines in one insertion; ratio = median of time / salvage-file")
print("in the same round; bound = 3 x salvage s + 1 s (100,000 entries) or + 2 s (1,000,000); of bound =")
print("time s / bound s; verdict for the hostile input: peak within 2.5 GiB; peak = the largest max RSS;")
print("B/line = (peak - median peak of the same program after an empty repair - input size) / log lines.")
print("An empty repair: " + ", ".join("%s %.3f s, %.1f MiB" % (shown[tool], median("empty.zip", tool, 0),
                                                               median("empty.zip", tool, 1) / 2**20)
                                       for tool in shown if ("empty.zip", tool) in runs) + ".")
for line in heard:
    print("The listener heard on " + line + ".")
PY
}

mkdir -p "$bench_dir"
build_programs
make_all_inputs
results=$bench_dir/results
QUORVANT_LOG=$(mktemp)
openbox >/dev/null 2>&1 &
QUORVANT_WM_PID=$!
trap x_session_stop EXIT
x_wait_manager
for name in "${inputs[@]}"; do
  "$driver" "$bench_dir/$name" "$bench_dir/out-salvage.zip" >"$bench_dir/salvage-lines-$name"
done

: >"$results"
echo "window-bench: warm-up, checking the logs"
round=0
run_round
: >"$results"
for ((round = 1; round <= rounds; round++)); do
  echo "window-bench: round $round of $rounds"
  run_round
done
rm -f "$bench_dir"/out-* "$bench_dir"/*_repaired.zip

echo
echo "Medians of $rounds interleaved rounds."
print_table
