#!/usr/bin/env bash
# The benchmark suite: how fast procsim simulates and procasm assembles.
#
#   procsim: four programs of bench/programs, each over 10^8 simulated cycles (integer loop,
#            array sum through the data cache, bubble sort of 3,000 words, double-precision dot
#            product), run to their end with E under a serial and a two-wide parallel
#            configuration, both caches on, trace off, standard output to a file. For each:
#            simulated cycles and completed instructions per second, the median of the runs,
#            with procsim's start-up (measured with an immediate Q) subtracted.
#            Next to them, host instructions per simulated instruction and per simulated cycle:
#            bench/host_instructions.sh, callgrind on the short programs capped at 200,000 cycles,
#            start-up subtracted (a figure that does not vary from run to run; "-" without valgrind).
#   batch:   the same runs with --batch instead of E in the console (no prompt, no state display),
#            taking turns with them, same start-up subtracted; the ratio to E should stay near 1
#            (neither records the pipeline: the console starts its recorder only at the first G).
#   start-up: procsim from its start to the first prompt and Q (median).
#   trace:   the same programs cut short (-D CORTO, five million cycles or so), run with the trace
#            off and then on (written to traza.log); the slowdown is the ratio of the times.
#   recorder: bench/recorder_cost.sh: host instructions per simulated instruction (callgrind)
#            with the pipeline recorder absent and recording, and, with RECORDER_BASE=DIR (the
#            bin folder of a build without the recorder), without its hooks at all. Only when
#            valgrind is installed.
#   procasm: bench/asm/procasm_speed.sh: lines per second on a flat source and on one of about
#            200,000 lines with includes, macros and forward references.
#
# Builds the release tree first when needed (scripts/install-deps.sh, then build/ with the
# release configuration).
#
# usage: bench/run.sh [RUNS]      RUNS: runs of each measurement, default 5 (the median is shown)
#        BENCH_BUILD=DIR bench/run.sh    measures the programs of DIR/bin instead of build/bin
#          (the profile-guided build of the README, cmake -DPROC_PGO=ON, is measured this way; DIR
#          must be built with the tests, whose procfiles writes the machines)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
build=${BENCH_BUILD:-$root/build}

if [[ -z ${BENCH_BUILD:-} ]]; then
  if [[ ! -f $build/CMakeCache.txt ]]; then
    "$root/scripts/install-deps.sh"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" -j "$(nproc)" --target procsim procasm procfiles >/dev/null
fi
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shellcheck source=bench/configs.sh
source "$root/bench/configs.sh"
write_bench_configs "$bin"

programs=(entero suma burbuja producto)
for p in "${programs[@]}"; do
  "$bin/procasm" -o "$p.bin" -e inicio "$root/bench/programs/$p.s" >/dev/null
  "$bin/procasm" -o "$p-corto.bin" -e inicio -D CORTO "$root/bench/programs/$p.s" >/dev/null
done

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Seconds of one procsim run: time_run COMMANDS CONFIG PROGRAM (standard output in out).
# A trace file left by an earlier run is removed first: deleting it is no part of the run.
time_run() {
  rm -f traza.log
  local start=$EPOCHREALTIME
  printf "$1" | "$bin/procsim" -c "$2.cfg" "$3.bin" >out 2>/dev/null
  local end=$EPOCHREALTIME
  echo "$end - $start" | bc -l
}

# The median time of RUNS runs: median_time COMMANDS CONFIG PROGRAM [COUNT].
median_time() {
  for ((run = 0; run < ${4:-$runs}; ++run)); do time_run "$@"; done | median
}

# Seconds of one batch run: time_batch CONFIG PROGRAM (the report in report.json).
time_batch() {
  local start=$EPOCHREALTIME
  "$bin/procsim" -c "$1.cfg" --batch --report report.json "$2.bin" >batch-out 2>/dev/null </dev/null
  local end=$EPOCHREALTIME
  echo "$end - $start" | bc -l
}

# The last cycle counter and completed-instruction counter of the state display in out.
last_counter() { grep -a -o "$1 *: [0-9]*" out | tail -1 | awk '{ print $NF }'; }

# Host instructions: program, mode, then per instruction and per cycle, one line each.
declare -A host_per_instruction host_per_cycle
while read -r p mode _ _ _ per_instruction per_cycle; do
  host_per_instruction[$p-$mode]=$per_instruction
  host_per_cycle[$p-$mode]=$per_cycle
done < <("$root/bench/host_instructions.sh" "$bin" | tail -n +2)

startup=$(median_time 'Q\n' serial entero 21)
printf 'procsim start-up to the first prompt and Q: %.1f ms (median of 21)\n\n' \
  "$(echo "$startup * 1000" | bc -l)"

printf '%-9s %-9s %11s %11s %8s %14s %14s %11s %11s\n' program mode cycles instructions seconds \
  cycles/s instructions/s host/instr host/cycle
# E and --batch take turns, so a machine busy with other work slows both alike.
declare -A console_seconds batch_seconds batch_cycles
for p in "${programs[@]}"; do
  for mode in serial parallel; do
    for ((run = 0; run < runs; ++run)); do
      time_run 'E\nQ\n' "$mode" "$p" >>"console-$p-$mode"
      time_batch "$mode" "$p" >>"batch-$p-$mode"
    done
    seconds=$(echo "$(median <"console-$p-$mode") - $startup" | bc -l)
    console_seconds[$p-$mode]=$seconds
    batch_seconds[$p-$mode]=$(echo "$(median <"batch-$p-$mode") - $startup" | bc -l)
    batch_cycles[$p-$mode]=$(grep -o '"cycles": [0-9]*' report.json | awk '{ print $2 }')
    cycles=$(last_counter Ciclo)
    instructions=$(last_counter 'Tot. Inst')
    printf '%-9s %-9s %11d %11d %8.3f %14.0f %14.0f %11s %11s\n' "$p" "$mode" "$cycles" \
      "$instructions" "$seconds" "$(echo "$cycles / $seconds" | bc -l)" \
      "$(echo "$instructions / $seconds" | bc -l)" "${host_per_instruction[$p-$mode]:--}" \
      "${host_per_cycle[$p-$mode]:--}"
  done
done

echo
printf '%-9s %-9s %11s %8s %11s %8s\n' program mode cycles "E (s)" "batch (s)" batch/E
for p in "${programs[@]}"; do
  for mode in serial parallel; do
    printf '%-9s %-9s %11d %8.3f %11.3f %8.2f\n' "$p" "$mode" "${batch_cycles[$p-$mode]}" \
      "${console_seconds[$p-$mode]}" "${batch_seconds[$p-$mode]}" \
      "$(echo "${batch_seconds[$p-$mode]} / ${console_seconds[$p-$mode]}" | bc -l)"
  done
done
rm -f report.json batch-out

echo
printf '%-9s %-9s %11s %10s %10s %9s\n' program mode cycles "off (s)" "on (s)" slowdown
for p in "${programs[@]}"; do
  for mode in serial parallel; do
    off=$(echo "$(median_time 'E\nQ\n' "$mode" "$p-corto") - $startup" | bc -l)
    on=$(echo "$(median_time 'L\nE\nQ\n' "$mode" "$p-corto") - $startup" | bc -l)
    printf '%-9s %-9s %11d %10.3f %10.3f %8.2fx\n' "$p" "$mode" "$(last_counter Ciclo)" "$off" \
      "$on" "$(echo "$on / $off" | bc -l)"
  done
done
rm -f traza.log

echo
if command -v valgrind >/dev/null; then
  "$root/bench/recorder_cost.sh" "$bin" ${RECORDER_BASE:+"$RECORDER_BASE"}
else
  echo "recorder cost: valgrind is not installed"
fi

echo
"$root/bench/asm/procasm_speed.sh" "$bin"
