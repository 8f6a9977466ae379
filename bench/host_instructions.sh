#!/usr/bin/env bash
# Host instructions per simulated instruction and per simulated cycle: a figure that does not
# vary from run to run as times do. Each bench program, cut short (-D CORTO, then capped at
# CYCLES cycles with --max-cycles), runs with E under valgrind's callgrind in both modes, with the
# configurations of bench/run.sh; procsim's start-up (an immediate Q on the same program and
# configuration, also under callgrind) is subtracted.
#
# usage: bench/host_instructions.sh BIN_DIR [CYCLES]     CYCLES: default 200000
#        PROGRAMS="entero suma" bench/host_instructions.sh BIN_DIR   measures only those
#        PROGRAMS="entero /tmp/loop.s" ...   a name ending in .s is a source file of its own
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
cap=${2:-200000}
read -r -a programs <<<"${PROGRAMS:-entero suma burbuja producto}"
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed: no host instruction counts"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shellcheck source=bench/configs.sh
source "$root/bench/configs.sh"
write_bench_configs "$bin"

# Host instructions of one run: counted COMMANDS CONFIG PROGRAM (standard output in out).
counted() {
  printf "$1" | valgrind --tool=callgrind --callgrind-out-file=callgrind.out \
    "$bin/procsim" --max-cycles "$cap" -c "$2.cfg" "$3.bin" >out 2>err
  grep -a -o 'Collected : [0-9]*' err | awk '{ print $3 }'
}
last_counter() { grep -a -o "$1 *: [0-9]*" out | tail -1 | awk '{ print $NF }'; }

printf '%-9s %-9s %9s %12s %14s %12s %11s\n' program mode cycles instructions \
  "host instr." host/instr host/cycle
for p in "${programs[@]}"; do
  source=$root/bench/programs/$p.s
  if [[ $p == *.s ]]; then
    source=$(cd "$OLDPWD" && realpath "$p")
    p=$(basename "$p" .s)
  fi
  "$bin/procasm" -o "$p.bin" -e inicio -D CORTO "$source" >/dev/null
  for mode in serial parallel; do
    startup=$(counted 'Q\n' "$mode" "$p")
    total=$(counted 'E\nQ\n' "$mode" "$p")
    # The state display shows the number of the next cycle.
    cycles=$(($(last_counter Ciclo) - 1))
    instructions=$(last_counter 'Tot. Inst')
    host=$((total - startup))
    printf '%-9s %-9s %9d %12d %14d %12.0f %11.0f\n' "$p" "$mode" "$cycles" "$instructions" \
      "$host" "$(echo "$host / $instructions" | bc -l)" "$(echo "$host / $cycles" | bc -l)"
  done
done
