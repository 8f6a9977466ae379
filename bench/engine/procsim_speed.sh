#!/usr/bin/env bash
# Simulation speed of procsim's cycle engine, trace off. Two programs, each run to its end with E
# in serial and in parallel mode:
#   straight: 60,000 straight-line integer instructions (main memory holds 256 KiB), run through
#             ten times by an outer loop;
#   loop:     a five-instruction loop body, 200,000 iterations.
# Prints the simulated cycles and the best rate of three runs in simulated cycles per second
# (start-up and loading, measured with an immediate Q, are subtracted).
# usage: bench/engine/procsim_speed.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
bin_dir=$(cd "${1:-build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Independent pairs and dependent chains, as a compiler would leave them.
awk 'BEGIN {
  print "inicio:\tor r31, r0, 10"
  print "vuelta:\tor r1, r0, 1"
  for (i = 1; i < 60000; i++) {
    d = (i % 29) + 2
    if (i % 3 == 0) printf "\tadd r%d, r%d, r1\n", d, d - 1
    else if (i % 3 == 1) printf "\txor r%d, r%d, %d\n", d, d, i % 4096
    else printf "\tsubu r%d, r%d, r%d\n", d, (i % 7) + 1, (i % 11) + 1
  }
  print "\tsubu r31, r31, 1"
  print "\tcmp r30, r31, r0"
  print "\tbb1 eq, r30, fin"
  print "\tbr vuelta"
  print "fin:\tstop"
}' >straight.s
cat >loop.s <<'SRC'
inicio:	or.u r1, r0, 3		; 200,000 iterations: 0x30D40
	or r1, r1, 0x0D40
	or r2, r0, 0
bucle:	add r2, r2, r1
	xor r3, r2, r1
	subu r1, r1, 1
	cmp r4, r1, r0
	bb0 eq, r4, bucle
	stop
SRC
"$bin_dir/procfiles" config serial.cfg serial_mode=1
"$bin_dir/procfiles" config parallel.cfg serial_mode=0
# The best of three wall-clock times of procsim with the given commands.
best_time() {
  local best="" start end seconds
  for run in 1 2 3; do
    start=$(date +%s.%N)
    printf "$1" | "$bin_dir/procsim" -c "$2.cfg" "$3.bin" >out 2>/dev/null
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$seconds < $best" | bc -l))); then best=$seconds; fi
  done
  echo "$best"
}
for program in straight loop; do
  "$bin_dir/procasm" -o "$program.bin" -e inicio "$program.s" >/dev/null
  for mode in serial parallel; do
    startup=$(best_time 'q\n' "$mode" "$program")
    best=$(echo "$(best_time 'E\nq\n' "$mode" "$program") - $startup" | bc -l)
    cycles=$(grep -a -o 'Ciclo : [0-9]*' out | tail -1 | awk '{print $3}')
    rate=$(echo "$cycles / $best" | bc -l)
    printf '%-9s %-9s %9d cycles  %7.3f s  %12.0f cycles/s\n' "$program" "$mode" "$cycles" "$best" "$rate"
  done
done
