#!/usr/bin/env bash
# Assembling speed of procasm: generates a source of 60,000 instructions in 2,000 labelled
# blocks, each with a forward branch to the next block and a backward branch to the one before,
# assembles it a few times and prints the best rate in source lines per second.
# usage: bench/asm/procasm_speed.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
bin_dir=${1:-build/bin}
procasm="$(cd "$bin_dir" && pwd)/procasm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk 'BEGIN {
  blocks = 2000
  for (b = 0; b < blocks; b++) {
    printf "blk%d:\tor r1, r0, %d\n", b, b % 1000
    if (b + 1 < blocks) printf "\tbb1 ne, r1, blk%d\n", b + 1   # forward: resolved at the end
    else printf "\tbb1 ne, r1, fin\n"
    for (i = 0; i < 26; i++) printf "\tadd r%d, r%d, r%d\n", (i % 30) + 1, ((i + 3) % 30) + 1, ((i + 7) % 30) + 1
    printf "\tld r5, r6, %d\n", b % 100
    if (b + 1 == blocks) printf "fin:\tstop\n"
    else if (b > 0) printf "\tbr blk%d\n", b - 1
    else printf "\tstop\n"
  }
}' >"$work/bench.s"
instructions=$(wc -l <"$work/bench.s")
lines=$(wc -l <"$work/bench.s")

best=0
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  (cd "$work" && "$procasm" -o bench.bin bench.s >/dev/null)
  end=$(date +%s%N)
  ns=$((end - start))
  rate=$((lines * 1000000000 / ns))
  ((rate > best)) && best=$rate
done
echo "procasm: $instructions instructions, $lines lines, best of 5: $best lines per second"
