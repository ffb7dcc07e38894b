#!/usr/bin/env bash
# Times salvage-file against dd, and Info-ZIP's zip -FF for comparison, on
# three generated inputs: interleaved rounds with the page cache warm, then a
# table of medians, ratios with their targets, and salvage-file's peak memory.
#   BENCH_DIR  scratch folder for inputs and outputs (default /tmp/quorvant-bench)
#   ROUNDS     measured rounds (default 7)
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
bench_dir=${BENCH_DIR:-/tmp/quorvant-bench}
rounds=${ROUNDS:-7}
build_dir=$repo/build-bench
driver=$build_dir/bench/salvage-file
mib=$((1 << 20))

# The inputs: their kind, generator arguments and salvage-file's expected summary;
# the ratio targets are in print_table.
inputs=(cut-2000x256KiB.zip cut-random-512MiB.bin cut-60000x1KiB.zip)
declare -A kind=([cut-2000x256KiB.zip]=archive [cut-random-512MiB.bin]=random [cut-60000x1KiB.zip]=archive)
declare -A make_args=(
  [cut-2000x256KiB.zip]="archive --entries 2000 --entry-size 262144"
  [cut-random-512MiB.bin]="random --size $((512 * mib))"
  [cut-60000x1KiB.zip]="archive --entries 60000 --entry-size 1024"
)
declare -A expected=(
  [cut-2000x256KiB.zip]="Recovered 2000 out of 2000 files."
  [cut-random-512MiB.bin]="Recovered 0 out of 0 files."
  [cut-60000x1KiB.zip]="Recovered 60000 out of 60000 files."
)

build_driver() {
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DQUORVANT_BUILD_APP=OFF -DQUORVANT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target salvage-file >/dev/null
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

make_inputs() {
  local name
  for name in "${inputs[@]}"; do
    if [[ ! -f $bench_dir/$name ]]; then
      echo "bench: writing $name"
      # shellcheck disable=SC2086
      python3 "$repo/bench/make-inputs.py" ${make_args[$name]} "$bench_dir/$name"
    fi
  done
}

# Sets cmd to one of the three commands for an input; outputs go to the
# scratch folder, and zip -FF reads its answers from a file of "y" lines.
command_for() {
  local tool=$1 name=$2 in=$bench_dir/$2
  answers=/dev/null
  case $tool in
    salvage) cmd=("$driver" "$in" "$bench_dir/out-salvage.zip") ;;
    dd)
      if [[ ${kind[$name]} == random ]]; then
        cmd=(dd if="$in" of=/dev/null bs=1M)
      else
        cmd=(dd if="$in" of="$bench_dir/out-dd" bs=1M)
      fi
      ;;
    zip)
      cmd=(zip -FF "$in" --out "$bench_dir/out-zip.zip")
      answers=$bench_dir/answers
      ;;
  esac
}

# One run from a clean start (old outputs removed, dirty pages written): its
# wall time in microseconds, peak RSS in KiB and exit status are appended to
# the results; its stdout is kept for the summary line.
measure() {
  local tool=$1 name=$2 start end status=0 rss
  command_for "$tool" "$name"
  rm -f "$bench_dir"/out-*
  sync
  start=${EPOCHREALTIME/./}
  /usr/bin/time -v -o "$bench_dir/time.log" "${cmd[@]}" <"$answers" >"$bench_dir/$tool.out" 2>"$bench_dir/$tool.err" ||
    status=$?
  end=${EPOCHREALTIME/./}
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$bench_dir/time.log")
  echo "$name $tool $((end - start)) $rss $status" >>"$results"
}

check_summary() {
  local name=$1 summary
  summary=$(tail -n 1 "$bench_dir/salvage.out")
  if [[ $summary != "${expected[$name]}" ]]; then
    echo "bench: salvage-file on $name printed \"$summary\", expected \"${expected[$name]}\"" >&2
    failed=1
  fi
}

print_table() {
  python3 - "$results" "$bench_dir" <<'PY'
import collections, os, statistics, sys

results, bench_dir = sys.argv[1], sys.argv[2]
targets = {"cut-2000x256KiB.zip": (1.3, 1.1), "cut-random-512MiB.bin": (5, 3), "cut-60000x1KiB.zip": (2, 1.5)}
runs = collections.defaultdict(list)
for line in open(results):
    name, tool, micros, rss, status = line.split()
    runs[name, tool].append((int(micros) / 1e6, int(rss) / 1024, int(status)))

def median(name, tool, column=0):
    return statistics.median(run[column] for run in runs[name, tool])

def verdict(ratio, engine, beyond):
    return "ok" if ratio <= beyond else ("engine" if ratio <= engine else "SLOW")

row = "{:<22} {:>8} {:>9} {:>7} {:>6} {:>9} {:>7} {:>8} {:>9} {:>8} {:>9}"
print(row.format("input", "size MiB", "salvage s", "dd s", "ratio", "target", "verdict", "best", "zip -FF s",
                 "RSS MiB", "bound MiB"))
for name, (engine, beyond) in targets.items():
    size = os.path.getsize(os.path.join(bench_dir, name)) / 2**20
    salvage, dd, zip_ff = (median(name, tool) for tool in ("salvage", "dd", "zip"))
    ratio = salvage / dd
    best = min(run[0] for run in runs[name, "salvage"]) / min(run[0] for run in runs[name, "dd"])
    rss = max(run[1] for run in runs[name, "salvage"])
    bound = size + 16
    zip_failed = any(run[2] for run in runs[name, "zip"])
    print(row.format(name, "%.1f" % size, "%.3f" % salvage, "%.3f" % dd, "%.2f" % ratio, "%s/%s" % (engine, beyond),
                     verdict(ratio, engine, beyond), "%.2f" % best, "%.3f%s" % (zip_ff, "!" if zip_failed else ""),
                     "%.1f%s" % (rss, "" if rss <= bound else "!"), "%.1f" % bound))
print()
print("verdict: ok = within both targets, engine = within the engine's target only, SLOW = within neither;")
print("best = fastest salvage / fastest dd; ! after zip -FF: it exited non-zero; ! after RSS: over the bound.")
PY
}

mkdir -p "$bench_dir"
bash "$repo/scripts/install-deps.sh" build-essential cmake python3 time zip
build_driver
check_free_space
make_inputs
printf "y\n%.0s" {1..1000} >"$bench_dir/answers"
results=$bench_dir/results
: >"$results"
failed=0

echo "bench: warm-up"
for name in "${inputs[@]}"; do
  cat "$bench_dir/$name" >/dev/null
  for tool in salvage dd zip; do measure "$tool" "$name"; done
  check_summary "$name"
done
: >"$results"

for ((round = 1; round <= rounds; round++)); do
  echo "bench: round $round of $rounds"
  for name in "${inputs[@]}"; do
    for tool in salvage dd zip; do measure "$tool" "$name"; done
  done
done
rm -f "$bench_dir"/out-*

echo
echo "Medians of $rounds interleaved rounds; ratio = salvage / dd (a dd copy, or a dd read for the random"
echo "bytes); target = engine's / stricter; RSS = salvage-file's largest peak; bound = input size + 16 MiB."
print_table
exit "$failed"
