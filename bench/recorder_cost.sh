#!/usr/bin/env bash
# What the pipeline recorder costs, in host instructions per simulated instruction (callgrind):
# each bench program run in batch for a short and a longer cycle cap; the start-up and the report
# drop out of the difference between the two runs. With --timeline only the instructions of the
# run itself are counted (console::run_batch), so the diagram written at the end, which grows
# with the run, stays out too.
#
#   off: --batch alone, the recorder absent (each event costs one test of a null pointer);
#   on:  --batch --timeline, every event recorded in the ring of 100,000 instructions;
#   base (with a second folder): the same --batch run of a build without the recorder's hooks,
#        to see what the hooks cost when nothing is recorded.
#
# usage: bench/recorder_cost.sh BIN_DIR [BASE_BIN_DIR]     (valgrind must be installed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
base=${2:+$(cd "$2" && pwd)}
short=100000
long=300000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shellcheck source=bench/configs.sh
source "$root/bench/configs.sh"
write_bench_configs "$bin"
programs=(entero suma burbuja producto)
for p in "${programs[@]}"; do
  "$bin/procasm" -o "$p.bin" -e inicio "$root/bench/programs/$p.s" >/dev/null
done

# Host instructions and completed instructions: counted BIN CONFIG PROGRAM CYCLES [OPTIONS...]
counted() {
  local procsim=$1/procsim config=$2 program=$3 cycles=$4
  shift 4
  local only_run=()
  [[ $* == *--timeline* ]] && only_run=(--toggle-collect='console::run_batch*')
  valgrind --tool=callgrind --callgrind-out-file=cg.out "${only_run[@]}" \
    "$procsim" -c "$config.cfg" --batch --max-cycles "$cycles" --report r.json "$@" \
    "$program.bin" >/dev/null 2>cg.err </dev/null
  local refs instructions
  refs=$(grep -o 'Collected : [0-9]*' cg.err | awk '{ print $3 }')
  instructions=$(grep -o '"instructions": [0-9]*' r.json | awk '{ print $2 }')
  echo "$refs $instructions"
}

# Host instructions per simulated instruction between the two caps: per_instruction BIN CONFIG
# PROGRAM [OPTIONS...]
per_instruction() {
  local bin_dir=$1 config=$2 program=$3
  shift 3
  read -r refs1 inst1 < <(counted "$bin_dir" "$config" "$program" "$short" "$@")
  read -r refs2 inst2 < <(counted "$bin_dir" "$config" "$program" "$long" "$@")
  echo "($refs2 - $refs1) / ($inst2 - $inst1)" | bc -l
}

printf '%-9s %-9s %9s %9s %9s %8s %8s\n' program mode base off on off/base on/off
for p in "${programs[@]}"; do
  for mode in serial parallel; do
    off=$(per_instruction "$bin" "$mode" "$p")
    on=$(per_instruction "$bin" "$mode" "$p" --timeline diagram.txt)
    if [[ -n $base ]]; then
      without=$(per_instruction "$base" "$mode" "$p")
      printf '%-9s %-9s %9.1f %9.1f %9.1f %8.3f %8.3f\n' "$p" "$mode" "$without" "$off" "$on" \
        "$(echo "$off / $without" | bc -l)" "$(echo "$on / $off" | bc -l)"
    else
      printf '%-9s %-9s %9s %9.1f %9.1f %8s %8.3f\n' "$p" "$mode" - "$off" "$on" - \
        "$(echo "$on / $off" | bc -l)"
    fi
  done
done
