#!/usr/bin/env bash
# Times a repair through the window as a user does it, next to salvage-file on
# the same input in the same interleaved rounds, on a virtual X display with
# a window manager: Alt+R, the input's path typed into the open dialog, and
# the time from Enter until the window answers with its log's last line
# (Ctrl+End, Shift+Home, Ctrl+C, read back through the clipboard). Peak
# memory comes from /usr/bin/time -v, also for a repair of an empty file.
# The first round is a warm-up; it checks the whole log, read through the
# clipboard, against salvage-file's lines.
#   BENCH_DIR  scratch folder for inputs and outputs (default /tmp/quorvant-window-bench)
#   ROUNDS     measured rounds (default 5)
#   INPUTS     the inputs to time, of the three below (default all)
#   WINDOW     the window program to time instead of a Release build of this checkout
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/inputs.sh"
for tool in xvfb-run xauth openbox xdotool xprop xclip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window-bench: $tool is not installed" >&2
    exit 1
  fi
done
. "$repo/tests/app/x-session.sh"
x_session_enter "$@"

bench_dir=${BENCH_DIR:-/tmp/quorvant-window-bench}
rounds=${ROUNDS:-5}
driver=$repo/build-bench/bench/salvage-file
window_build=$repo/build-release
program=${WINDOW:-$window_build/src/app/quorvant}
mib=$((1 << 20))

read -r -a inputs <<<"${INPUTS:-cut-100000x200.zip cut-1000000x11.zip signatures-16MiB.bin}"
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

fail() {
  echo "window-bench: $*" >&2
  sed 's/^/program: /' "$QUORVANT_LOG" >&2 || true
  [[ -z ${QUORVANT_PID:-} ]] || pkill -P "$QUORVANT_PID" 2>/dev/null || true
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

# One repair through the window: its round, wall time from Enter in the open
# dialog until the log's last line comes back, peak RSS in KiB.
measure_window() { # name [check]
  local name=$1 check=${2:-} in=$bench_dir/$1 target start sent end rss main dialog last tries
  target=${in%.*}_repaired.zip
  rm -f "$target" "$bench_dir/log.txt"
  sync
  /usr/bin/time -v -o "$bench_dir/time.log" "$program" >"$QUORVANT_LOG" 2>&1 &
  QUORVANT_PID=$!
  main=$(x_wait_window "Quorvant v1.0") || fail "the main window did not come up"
  # A window that comes up may miss the first keys.
  tries=0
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
  xdotool type --delay 20 "$in"
  sleep 0.5
  last="New zip file: "$'\t'"$target"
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
  # The probe goes out once the dialog has taken the Return, and waits in
  # the queue while the window is busy; it goes again when it was lost.
  sleep 0.2
  while true; do
    xdotool key --window "$main" ctrl+End shift+Home ctrl+c
    sent=$(now)
    while ! clipboard_ends "$last" && (($(now) - sent < 5000000)); do sleep 0.01; done
    clipboard_ends "$last" && break
    ! kill -0 "$QUORVANT_PID" 2>/dev/null && fail "the window ended during the repair of $name"
    (($(xdotool search --onlyvisible --name '^Quorvant v1.0$' 2>/dev/null | wc -l) < 2)) ||
      fail "the repair of $name ended in a message box"
    (($(now) - start < 600000000)) || fail "no answer from the window on $name"
  done
  end=$(now)
  if [[ -n $check ]]; then
    xdotool key --window "$main" ctrl+a ctrl+c
    poll 120000 copied_log_is_whole "$in" || fail "the copied log does not start and end with the repair's lines"
    "$driver" "$in" "$bench_dir/out-salvage.zip" >"$bench_dir/salvage-lines.out"
    cmp -s "$bench_dir/log.txt" <(expected_log "$in" "$bench_dir/salvage-lines.out") ||
      fail "the window's log of $name is not salvage-file's lines"
    cmp -s "$target" "$bench_dir/out-salvage.zip" || fail "the window's archive of $name is not salvage-file's"
  fi
  xdotool windowactivate --sync "$main"
  sleep 0.2
  xdotool key --clearmodifiers alt+x
  wait "$QUORVANT_PID" || fail "the window did not end cleanly after $name"
  QUORVANT_PID=
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$bench_dir/time.log")
  echo "$round $name window $((end - start)) $rss 0" >>"$results"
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
  echo "$round $name salvage $((end - start)) $rss $status" >>"$results"
}

run_round() {
  local name check=
  [[ $round != 0 ]] || check=1
  measure_window empty.zip
  for name in "${inputs[@]}"; do
    cat "$bench_dir/$name" >/dev/null
    if ((round % 2)); then
      measure_salvage "$name"
      measure_window "$name" $check
    else
      measure_window "$name" $check
      measure_salvage "$name"
    fi
  done
}

print_table() {
  python3 - "$results" "$bench_dir" <<'PY'
import collections, os, statistics, sys

results, bench_dir = sys.argv[1], sys.argv[2]
targets = {"cut-100000x200.zip": 1, "cut-1000000x11.zip": 2, "signatures-16MiB.bin": None}
runs = collections.defaultdict(dict)
for line in open(results):
    round_, name, tool, micros, rss, status = line.split()
    runs[name, tool][int(round_)] = (int(micros) / 1e6, int(rss) * 1024, int(status))

def median(name, tool, field):
    return statistics.median(run[field] for run in runs[name, tool].values())

def lines(name):
    with open(os.path.join(bench_dir, "salvage-lines-" + name)) as f:
        return sum(1 for _ in f) + 6

empty_rss = median("empty.zip", "window", 1)
row = "{:<22} {:>9} {:>8} {:>9} {:>6} {:>8} {:>8} {:>8} {:>7} {:>8} {:>7}"
print(row.format("input", "log lines", "window s", "salvage s", "ratio", "spread", "bound s", "of bound", "verdict",
                 "peak MiB", "B/line"))
for name, extra in targets.items():
    if (name, "window") not in runs:
        continue
    window, salvage = runs[name, "window"], runs[name, "salvage"]
    ratio = [window[r][0] / salvage[r][0] for r in sorted(window) if r in salvage]
    w, s = median(name, "window", 0), median(name, "salvage", 0)
    if extra is None:
        bound = of_bound = verdict = "-"
    else:
        bound_s = 3 * s + extra
        bound, of_bound, verdict = "%.3f" % bound_s, "%.2f" % (w / bound_s), "ok" if w <= bound_s else "SLOW"
    peak = max(run[1] for run in window.values())
    per_line = (peak - empty_rss - os.path.getsize(os.path.join(bench_dir, name))) / lines(name)
    print(row.format(name, lines(name), "%.3f" % w, "%.3f" % s, "%.1f" % statistics.median(ratio),
                     "%.1f-%.1f" % (min(ratio), max(ratio)), bound, of_bound, verdict, "%.1f" % (peak / 2**20),
                     "%.0f" % per_line))
print()
print("window s = median time from Enter in the open dialog until the log's last line is read back;")
print("ratio = median of window / salvage-file in the same round; bound = 3 x salvage s + 1 s (100,000")
print("entries) or + 2 s (1,000,000); of bound = window s / bound s; peak = the window's largest max RSS;")
print("B/line = (peak - median peak after an empty repair (%.1f MiB) - input size) / log lines." % (empty_rss / 2**20))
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
