#!/usr/bin/env bash
# fuzz/run.sh SECONDS: builds the libFuzzer target with clang++ into
# build-fuzz/ and runs it for SECONDS on the seed corpus. Exits non-zero on
# any finding (crash, broken invariant, leak, timeout, out of memory).
#   build-fuzz/corpus/    inputs the run adds (fuzz/corpus is only read)
#   build-fuzz/findings/  the input of each finding
# FUZZ_WORKERS=N runs N processes in libFuzzer's fork mode (default 1);
# FUZZ_MAX_LEN bounds the input length (default 16384). The archives of
# QUORVANT_SHARED_CORPUS (default /work/shared/corpus) are read as further
# seeds when that folder exists.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS}
workers=${FUZZ_WORKERS:-1}
max_len=${FUZZ_MAX_LEN:-16384}
shared_corpus=${QUORVANT_SHARED_CORPUS:-/work/shared/corpus}

command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is missing" >&2; exit 1; }
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz-zipfix

mkdir -p build-fuzz/corpus build-fuzz/findings
seeds=(fuzz/corpus)
[[ -d "$shared_corpus" ]] && seeds+=("$shared_corpus")
parallel=()
((workers > 1)) && parallel=(-fork="$workers")

before=$(find build-fuzz/findings -type f | wc -l)
status=0
build-fuzz/fuzz-zipfix "${parallel[@]}" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -dict=fuzz/zip.dict -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ \
  build-fuzz/corpus "${seeds[@]}" || status=$?
after=$(find build-fuzz/findings -type f | wc -l)
if ((status != 0 || after > before)); then
  echo "fuzz/run.sh: finding(s) in build-fuzz/findings/ (exit $status)" >&2
  exit 1
fi
echo "fuzz/run.sh: no finding in $seconds s."
