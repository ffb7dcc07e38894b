#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

bash scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUORVANT_BUILD_TESTS=OFF "$(app_option)"
cmake --build build-release -j "$jobs"

program=build-release/src/app/quorvant
if [[ ! -x "$program" ]]; then
  echo "Built the salvage engine and build-release/bench/salvage-file; there is no window program to start yet."
  exit 0
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display is set; to start the program without one: xvfb-run $program" >&2
fi
exec "$program"
