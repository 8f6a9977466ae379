#!/usr/bin/env bash
# Assembling speed of procasm on two generated programs, each assembled five times; prints the
# best rate in source lines per second (lines of every file the program is made of).
#
#  flat:   60,000 instructions in 2,000 labelled blocks, each with a forward branch to the next
#          block and a backward branch to the one before; no preprocessor directives.
#  macros: about 200,000 lines in 20 included files of 100 blocks each: every block has a
#          forward branch to the next block (2,000 fix-ups, the most a program may have),
#          macro calls that load the address of the block before and compute, a condition that
#          -D decides, and comment lines. A definitions file is included by every part and
#          skipped after the first time.
#
# usage: bench/asm/procasm_speed.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
bin_dir=${1:-build/bin}
procasm="$(cd "$bin_dir" && pwd)/procasm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/flat" "$work/macros"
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
}' >"$work/flat/bench.s"

awk -v dir="$work/macros" 'BEGIN {
  defs = dir "/defs.s"
  print "; macros of the benchmark" >defs
  print "IFNDEF BENCH_DEFS" >defs
  print "DEFINE BENCH_DEFS" >defs
  print "LOADI: MACRO(reg, value)" >defs
  print "\tor reg, r0, low(value)" >defs
  print "\tor.u reg, reg, high(value)" >defs
  print "ENDMACRO" >defs
  print "STEP: MACRO(d, s, n)" >defs
  print "\tadd d, s, n" >defs
  print "\tsub d, d, 1\t; one less" >defs
  print "\tmask d, d, 0xFFFF" >defs
  print "ENDMACRO" >defs
  print "ENDIF" >defs
  close(defs)

  parts = 20
  per_part = 100
  main = dir "/bench.s"
  print "INCLUDE defs.s" >main
  for (p = 0; p < parts; p++) {
    printf "INCLUDE part%d.s\n", p >main
    part = dir "/part" p ".s"
    print "INCLUDE defs.s\t; already there: only blank lines" >part
    for (k = 0; k < per_part; k++) {
      b = p * per_part + k
      printf "; block %d\n", b >part
      printf "blk%d:\tor r1, r0, %d\n", b, b % 1000 >part
      if (b + 1 < parts * per_part) printf "\tbb1 ne, r1, blk%d\n", b + 1 >part
      else printf "\tbb1 ne, r1, fin\n" >part
      printf "\tLOADI(r2, blk%d)\n", (b > 0 ? b - 1 : 0) >part
      for (i = 0; i < 10; i++) printf "\tSTEP(r%d, r%d, %d)\n", i + 3, i + 13, i * 7 >part
      for (i = 0; i < 80; i++) printf "\tadd r%d, r%d, r%d\n", (i % 30) + 1, ((i + 3) % 30) + 1, ((i + 7) % 30) + 1 >part
      printf "\tld r5, r6, %d\n", b % 100 >part
      print "IFDEF FAST" >part
      printf "\tbr blk%d\n", (b > 0 ? b - 1 : 0) >part
      print "ELSE" >part
      printf "\tbsr blk%d\n", (b > 0 ? b - 1 : 0) >part
      print "ENDIF" >part
    }
    close(part)
  }
  print "fin:\tstop" >main
  close(main)
}'

# Five runs of procasm in the folder of the program: the best rate by elapsed time, and by
# processor time (user + system), which other work on the machine disturbs less.
measure() {
  local name=$1
  shift
  local lines times
  lines=$(cat "$work/$name"/*.s | wc -l)
  times=$(
    TIMEFORMAT='%R %U %S'
    for run in 1 2 3 4 5; do
      { time (cd "$work/$name" && "$procasm" "$@" -o bench.bin bench.s >/dev/null); } 2>&1
    done
  )
  echo "$times" | awk -v name="$name" -v lines="$lines" '
    { wall = $1; cpu = $2 + $3
      if (best_wall == 0 || wall < best_wall) best_wall = wall
      if (best_cpu == 0 || cpu < best_cpu) best_cpu = cpu }
    END { printf "procasm %s: %d lines, best of 5: %.0f lines per second elapsed, %.0f per processor second\n",
                 name, lines, lines / best_wall, lines / best_cpu }'
}

measure flat
measure macros -D FAST
