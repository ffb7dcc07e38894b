# Shared by the scripts: run from the repository's root, with all cores.
# shellcheck shell=bash
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
# shellcheck disable=SC2034 # used by the scripts that source this file
jobs=$(nproc)

# The window application is built when its folder is in the tree.
app_option() {
  if [[ -f src/app/CMakeLists.txt ]]; then
    echo -DQUORVANT_BUILD_APP=ON
  else
    echo "The window application (src/app) is not in this tree yet: building without it." >&2
    echo -DQUORVANT_BUILD_APP=OFF
  fi
}
