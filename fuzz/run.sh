#!/usr/bin/env bash
# fuzz/run.sh SECONDS: builds the libFuzzer target with clang++ into
# build-fuzz/ (the preset fuzz: the main project with QUORVANT_BUILD_FUZZ)
# and runs it for SECONDS on the seed corpus. Exits non-zero on any finding (crash, broken
# invariant, leak, timeout, out of memory).
#   build-fuzz/corpus/    inputs the run adds (fuzz/corpus is only read)
#   build-fuzz/findings/  the input of each finding
# FUZZ_WORKERS=N runs N processes in libFuzzer's fork mode (default 1);
# FUZZ_MAX_LEN bounds the input length (default 16384). The archives of
# QUORVANT_SHARED_CORPUS (default ../shared/corpus beside the checkout) are
# read as further seeds; without that folder the run says so and goes on.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS}
workers=${FUZZ_WORKERS:-1}
max_len=${FUZZ_MAX_LEN:-16384}
shared_corpus=${QUORVANT_SHARED_CORPUS:-../shared/corpus}

command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is missing" >&2; exit 1; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

mkdir -p build-fuzz/corpus build-fuzz/findings
seeds=(fuzz/corpus)
if [[ -d "$shared_corpus" ]]; then
  seeds+=("$shared_corpus")
else
  echo "fuzz/run.sh: no shared corpus at $shared_corpus, so only fuzz/corpus seeds the run." >&2
fi
parallel=()
((workers > 1)) && parallel=(-fork="$workers")

before=$(find build-fuzz/findings -type f | wc -l)
status=0
build-fuzz/fuzz/fuzz-zipfix "${parallel[@]}" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -dict=fuzz/zip.dict -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ \
  build-fuzz/corpus "${seeds[@]}" || status=$?
after=$(find build-fuzz/findings -type f | wc -l)
if ((status != 0 || after > before)); then
  echo "fuzz/run.sh: finding(s) in build-fuzz/findings/ (exit $status)" >&2
  exit 1
fi
echo "fuzz/run.sh: no finding in $seconds s."
