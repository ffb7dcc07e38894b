#!/usr/bin/env bash
# Times salvage-file in interleaved rounds with the page cache warm, on two
# groups of generated inputs, and prints medians of pairwise ratios:
#   floor   salvage-file against read-floor (one read of the input into one
#           block, and one write of it for archives), with dd beside them
#           for comparison;
#   search  salvage-file on runs of streamed headers whose descriptors are
#           missing, against salvage-file on 64 MiB of random bytes.
#   BENCH_DIR  scratch folder for inputs and outputs (default /tmp/quorvant-bench)
#   ROUNDS     measured rounds (default 7)
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/bench/inputs.sh"
bench_dir=${BENCH_DIR:-/tmp/quorvant-bench}
rounds=${ROUNDS:-7}
build_dir=$repo/build-bench
driver=$build_dir/bench/salvage-file
floor=$build_dir/bench/read-floor
mib=$((1 << 20))
streamed_count=$((64 * mib / 31))

# The inputs: their group, kind, generator arguments and salvage-file's
# expected summary; the ratio targets are in print_tables.
floor_inputs=(cut-2000x256KiB.zip cut-random-512MiB.bin cut-60000x1KiB.zip)
search_reference=random-64MiB.bin
search_inputs=(streamed-64MiB.bin streamed-64MiB-descriptor-at-end.bin streamed-64MiB-long-extras.bin)
inputs=("${floor_inputs[@]}" "$search_reference" "${search_inputs[@]}")
declare -A kind=([cut-2000x256KiB.zip]=archive [cut-random-512MiB.bin]=random [cut-60000x1KiB.zip]=archive)
declare -A make_args=(
  [cut-2000x256KiB.zip]="archive --entries 2000 --entry-size 262144"
  [cut-random-512MiB.bin]="random --size $((512 * mib))"
  [cut-60000x1KiB.zip]="archive --entries 60000 --entry-size 1024"
  [random-64MiB.bin]="random --size $((64 * mib))"
  [streamed-64MiB.bin]="streamed --size $((64 * mib))"
  [streamed-64MiB-descriptor-at-end.bin]="streamed --size $((64 * mib)) --descriptor-at-end"
  [streamed-64MiB-long-extras.bin]="streamed --size $((64 * mib)) --long-extra-every 2"
)
declare -A expected=(
  [cut-2000x256KiB.zip]="Recovered 2000 out of 2000 files."
  [cut-random-512MiB.bin]="Recovered 0 out of 0 files."
  [cut-60000x1KiB.zip]="Recovered 60000 out of 60000 files."
  [random-64MiB.bin]="Recovered 0 out of 0 files."
  [streamed-64MiB.bin]="Recovered 0 out of $streamed_count files."
  [streamed-64MiB-descriptor-at-end.bin]="Recovered 1 out of $streamed_count files."
  [streamed-64MiB-long-extras.bin]="Recovered 0 out of $streamed_count files."
)

# The preset bench builds them into build-bench/.
build_programs() {
  (
    cd "$repo"
    cmake --preset bench >/dev/null
    cmake --build --preset bench -j "$(nproc)" >/dev/null
  )
}

free_bytes() { df --output=avail -B1 "$1" | tail -n 1; }

check_free_space() {
  local needed=$((3 * 600 * mib)) name
  for name in "${inputs[@]}"; do
    [[ -f $bench_dir/$name ]] || needed=$((needed + 600 * mib))
  done
  if (($(free_bytes "$bench_dir") < needed)); then
    echo "bench: $bench_dir needs $((needed / mib)) MiB free; set BENCH_DIR elsewhere." >&2
    exit 1
  fi
}


# Sets cmd to one of the commands for an input; outputs go to the scratch
# folder.
command_for() {
  local tool=$1 name=$2 in=$bench_dir/$2
  case $tool in
    salvage) cmd=("$driver" "$in" "$bench_dir/out-salvage.zip") ;;
    floor)
      if [[ ${kind[$name]} == random ]]; then
        cmd=("$floor" "$in")
      else
        cmd=("$floor" "$in" "$bench_dir/out-floor")
      fi
      ;;
    dd)
      if [[ ${kind[$name]} == random ]]; then
        cmd=(dd if="$in" of=/dev/null bs=1M)
      else
        cmd=(dd if="$in" of="$bench_dir/out-dd" bs=1M)
      fi
      ;;
  esac
}

# One run from a clean start (old outputs and logs removed, dirty pages
# written): its round, wall time in microseconds, peak RSS in KiB and exit
# status are appended to the results; its stdout is kept for the summary line.
measure() {
  local tool=$1 name=$2 start end status=0 rss
  command_for "$tool" "$name"
  # The last run's log goes too, so that no run pays for emptying it.
  rm -f "$bench_dir"/out-* "$bench_dir/$tool.out"
  sync
  start=${EPOCHREALTIME/./}
  /usr/bin/time -v -o "$bench_dir/time.log" "${cmd[@]}" </dev/null >"$bench_dir/$tool.out" 2>"$bench_dir/$tool.err" ||
    status=$?
  end=${EPOCHREALTIME/./}
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$bench_dir/time.log")
  echo "$round $name $tool $((end - start)) $rss $status" >>"$results"
}

check_summary() {
  local name=$1 summary
  summary=$(tail -n 1 "$bench_dir/salvage.out")
  if [[ $summary != "${expected[$name]}" ]]; then
    echo "bench: salvage-file on $name printed \"$summary\", expected \"${expected[$name]}\"" >&2
    failed=1
  fi
}

# One round: salvage-file and what it is compared with, in an order that
# alternates from round to round.
run_round() {
  local name tool
  for name in "${floor_inputs[@]}"; do
    # An untimed copy first: it brings the input back into the page cache
    # and makes room there for the outputs, which the first timed run would
    # otherwise pay for alone.
    command_for floor "$name"
    "${cmd[@]}"
    if ((round % 2)); then tools=(floor salvage dd); else tools=(salvage floor dd); fi
    for tool in "${tools[@]}"; do measure "$tool" "$name"; done
    [[ $round != 0 ]] || check_summary "$name"
  done
  if ((round % 2)); then names=("$search_reference" "${search_inputs[@]}"); else names=("${search_inputs[@]}" "$search_reference"); fi
  for name in "${names[@]}"; do
    cat "$bench_dir/$name" >/dev/null
    measure salvage "$name"
    [[ $round != 0 ]] || check_summary "$name"
  done
}

print_tables() {
  python3 - "$results" "$bench_dir" "$search_reference" <<'PY'
import collections, os, statistics, sys

results, bench_dir, reference = sys.argv[1], sys.argv[2], sys.argv[3]
floor_targets = {"cut-2000x256KiB.zip": 1.25, "cut-random-512MiB.bin": 1.25, "cut-60000x1KiB.zip": 1.25}
search_targets = {"streamed-64MiB.bin": 3, "streamed-64MiB-descriptor-at-end.bin": 3, "streamed-64MiB-long-extras.bin": 3}
runs = collections.defaultdict(dict)
for line in open(results):
    round_, name, tool, micros, rss, status = line.split()
    runs[name, tool][int(round_)] = (int(micros) / 1e6, int(rss) / 1024, int(status))

def seconds(name, tool):
    return statistics.median(run[0] for run in runs[name, tool].values())

def ratios(name, tool, other_name, other_tool):
    mine, other = runs[name, tool], runs[other_name, other_tool]
    return [mine[r][0] / other[r][0] for r in sorted(mine) if r in other]

def size_mib(name):
    return os.path.getsize(os.path.join(bench_dir, name)) / 2**20

def memory(name):
    rss = max(run[1] for run in runs[name, "salvage"].values())
    bound = size_mib(name) + 16
    return "%.1f%s" % (rss, "" if rss <= bound else "!"), "%.1f" % bound

def ratio_cells(values, target):
    ratio = statistics.median(values)
    return "%.2f" % ratio, "%.2f-%.2f" % (min(values), max(values)), "%g" % target, "ok" if ratio <= target else "SLOW"

row = "{:<38} {:>8} {:>9} {:>7} {:>6} {:>10} {:>6} {:>7} {:>6} {:>8} {:>9}"
print(row.format("input", "size MiB", "salvage s", "floor s", "ratio", "spread", "target", "verdict", "dd s",
                 "RSS MiB", "bound MiB"))
for name, target in floor_targets.items():
    print(row.format(name, "%.1f" % size_mib(name), "%.3f" % seconds(name, "salvage"), "%.3f" % seconds(name, "floor"),
                     *ratio_cells(ratios(name, "salvage", name, "floor"), target), "%.3f" % seconds(name, "dd"),
                     *memory(name)))
print()
row = "{:<38} {:>8} {:>9} {:>9} {:>6} {:>10} {:>6} {:>7} {:>8} {:>9}"
print(row.format("input", "size MiB", "salvage s", "random s", "ratio", "spread", "target", "verdict", "RSS MiB",
                 "bound MiB"))
for name, target in search_targets.items():
    print(row.format(name, "%.1f" % size_mib(name), "%.3f" % seconds(name, "salvage"),
                     "%.3f" % seconds(reference, "salvage"),
                     *ratio_cells(ratios(name, "salvage", reference, "salvage"), target), *memory(name)))
print()
print("ratio = median over the rounds of salvage / floor (salvage / salvage on %s in the second table)," % reference)
print("spread = the lowest and highest of those ratios; ! after RSS: over the bound.")
PY
}

mkdir -p "$bench_dir"
bash "$repo/scripts/install-deps.sh" build-essential cmake python3 time
build_programs
check_free_space
make_inputs bench
results=$bench_dir/results
: >"$results"
failed=0

echo "bench: warm-up"
round=0
run_round
: >"$results"

for ((round = 1; round <= rounds; round++)); do
  echo "bench: round $round of $rounds"
  run_round
done
rm -f "$bench_dir"/out-*

echo
echo "Medians of $rounds interleaved rounds; floor = read-floor (a read, and for archives a write, of the"
echo "whole input); dd = a dd copy, or a dd read for the random bytes; RSS = salvage-file's largest peak;"
echo "bound = input size + 16 MiB."
print_tables
exit "$failed"
