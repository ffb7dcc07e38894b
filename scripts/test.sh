#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   build/       warnings as errors, all tests;
#   build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer, all tests;
#   build-fuzz/  when clang++ is present and fuzz/CMakeLists.txt exists: the
#                libFuzzer target, run on fuzz/corpus for FUZZ_SECONDS (60).
# Exits non-zero on the first failure.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

fuzz_target=fuzz-zipfix
fuzz_seconds=${FUZZ_SECONDS:-60}

build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DQUORVANT_BUILD_TESTS=ON "$(app_option)" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs"
}

# fuzz/ is a CMake project of its own that builds the libFuzzer target
# ${fuzz_target} with clang. Findings (crash, leak, timeout, out of memory)
# make the run exit non-zero; they are kept in build-fuzz/findings/, the
# inputs it adds in build-fuzz/corpus/ (fuzz/corpus is only read).
run_fuzz_target() {
  cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j "$jobs" --target "$fuzz_target"
  local binary
  binary=$(find build-fuzz -type f -name "$fuzz_target" -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)
  [[ -n "$binary" ]] || { echo "test: the build made no $fuzz_target" >&2; return 1; }
  mkdir -p build-fuzz/corpus build-fuzz/findings
  "$binary" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus
}

bash scripts/install-deps.sh

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
build_and_test build -DQUORVANT_WARNINGS_AS_ERRORS=ON
build_and_test build-asan -DQUORVANT_SANITIZE=ON

if [[ -f fuzz/CMakeLists.txt ]] && command -v clang++ >/dev/null; then
  run_fuzz_target
elif [[ -f fuzz/CMakeLists.txt ]]; then
  echo "test: clang++ is missing, so the fuzz target was not run." >&2
fi
echo "test: all tests passed."
