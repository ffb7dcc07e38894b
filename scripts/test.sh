#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, each build
# folder from its preset in CMakePresets.json:
#   build/           (dev) warnings as errors, all tests;
#   build-asan/      (asan) AddressSanitizer and UndefinedBehaviorSanitizer,
#                    all tests;
#   build-portable/  (portable) the portable header search, sanitized and
#                    warnings as errors, the engine tests;
#   build-fuzz/      (fuzz) when clang++ is present: the libFuzzer target,
#                    run by fuzz/run.sh for FUZZ_SECONDS (60).
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

fuzz_seconds=${FUZZ_SECONDS:-60}

build_and_test() {
  local preset=$1
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
}

bash scripts/install-deps.sh

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
build_and_test dev
build_and_test asan
build_and_test portable

if command -v clang++ >/dev/null; then
  bash fuzz/run.sh "$fuzz_seconds"
else
  echo "test: clang++ is missing, so the fuzz target was not run." >&2
fi
echo "test: all tests passed."
