#!/usr/bin/env bash
# Simulation speed of procsim with both caches on, trace off: an array of 1,000 words summed
# 100 times by a load loop, each pass reading it through the data cache (set associative,
# 2 ways, copy-back, 4096 bytes: after the first pass every read hits) while the loop runs from
# the instruction cache. Run to its end with E in serial and in parallel mode.
# Prints the simulated cycles, the sum check and the best rate of three runs in simulated
# cycles per second (start-up and loading, measured with an immediate Q, are subtracted).
# usage: bench/memory/procsim_memory_speed.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
bin_dir=$(cd "${1:-build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

{
  cat <<'SRC'
inicio:	or r7, r0, 100		; passes
	or r4, r0, 0
fuera:	or r3, r0, 1000
	or.u r2, r0, 1		; the array at 0x10000
bucle:	ld r5, r2, 0
	addu r4, r4, r5
	addu r2, r2, 4
	subu r3, r3, 1
	cmp r6, r3, r0
	bb0 eq, r6, bucle
	subu r7, r7, 1
	cmp r6, r7, r0
	bb0 eq, r6, fuera
	st r4, r0, 0x0F00
	stop
	org 0x10000
SRC
  awk 'BEGIN { for (i = 1; i <= 1000; i++) printf "\tdata %d\n", i }'
} >sum.s
caches="icache_enabled=1 icache_access_time=1 icache_blocks=16 icache_block_bytes=32
  icache_blocks_per_set=1 icache_placement=1 dcache_enabled=1 dcache_access_time=1
  dcache_blocks=128 dcache_block_bytes=32 dcache_blocks_per_set=2 dcache_placement=3
  dcache_write_policy=2 format.4=3"
# shellcheck disable=SC2086
"$bin_dir/procfiles" config serial.cfg serial_mode=1 $caches
# shellcheck disable=SC2086
"$bin_dir/procfiles" config parallel.cfg serial_mode=0 $caches
"$bin_dir/procasm" -o sum.bin -e inicio sum.s >/dev/null
# The best of three wall-clock times of procsim with the given commands.
best_time() {
  local best="" start end seconds
  for run in 1 2 3; do
    start=$(date +%s.%N)
    printf "$1" | "$bin_dir/procsim" -c "$2.cfg" sum.bin >out 2>/dev/null
    end=$(date +%s.%N)
    seconds=$(echo "$end - $start" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$seconds < $best" | bc -l))); then best=$seconds; fi
  done
  echo "$best"
}
for mode in serial parallel; do
  startup=$(best_time 'q\n' "$mode")
  best=$(echo "$(best_time 'E\nq\n' "$mode") - $startup" | bc -l)
  cycles=$(grep -a -o 'Ciclo : [0-9]*' out | tail -1 | awk '{print $3}')
  sum=$(grep -a -o 'R04 = *[0-9]*' out | tail -1 | awk '{print $3}')
  rate=$(echo "$cycles / $best" | bc -l)
  printf 'array-sum %-9s %9d cycles  sum %s  %7.3f s  %12.0f cycles/s\n' "$mode" "$cycles" "$sum" \
    "$best" "$rate"
done
