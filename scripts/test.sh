#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   build/       warnings as errors, all tests;
#   build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer, all tests;
#   build-fuzz/  when clang++ is present: the libFuzzer target (the option
#                QUORVANT_BUILD_FUZZ), run by fuzz/run.sh for FUZZ_SECONDS (60).
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

fuzz_seconds=${FUZZ_SECONDS:-60}

build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DQUORVANT_BUILD_APP=ON -DQUORVANT_BUILD_TESTS=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --timeout 900 -j "$jobs"
}

bash scripts/install-deps.sh

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
build_and_test build -DQUORVANT_WARNINGS_AS_ERRORS=ON
build_and_test build-asan -DQUORVANT_SANITIZE=ON

if command -v clang++ >/dev/null; then
  bash fuzz/run.sh "$fuzz_seconds"
else
  echo "test: clang++ is missing, so the fuzz target was not run." >&2
fi
echo "test: all tests passed."
