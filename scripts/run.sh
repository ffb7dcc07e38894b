#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"

program=build-release/src/app/quorvant
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
  echo "Built $program, but there is no display to start it on (DISPLAY is not set)." >&2
  echo "Start it from a desktop session, or on a virtual display: xvfb-run $program" >&2
  exit 1
fi
exec "$program"
