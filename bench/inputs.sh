# shellcheck shell=bash disable=SC2154
# Sourced by the benchmark scripts. Writes every input named in the array
# inputs that bench_dir lacks, with make-inputs.py and its arguments from the
# associative array make_args; Label names the script in its messages.
make_inputs() { # label
  local name
  for name in "${inputs[@]}"; do
    if [[ ! -f $bench_dir/$name ]]; then
      echo "$1: writing $name"
      # shellcheck disable=SC2086
      python3 "$repo/bench/make-inputs.py" ${make_args[$name]} "$bench_dir/$name"
    fi
  done
}
