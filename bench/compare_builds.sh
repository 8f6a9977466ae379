#!/usr/bin/env bash
# Checks that two builds of procsim behave alike, byte for byte: after a change made for speed,
# compare the build before it with the build after it.
#
# Programs: the benchmark programs cut short (-D CORTO), and random programs made by
# bench/random_program.awk (integer, bit-field, multiply, divide, floating-point, loads,
# stores, exchanges, skips, counted loops and subroutine calls, ".n" forms included).
# Configurations: serial and parallel, each without caches, with write-through caches and with
# copy-back caches, under several memory timings.
# Each program runs twice under each configuration: with the trace on, and with it off and a
# cycle cap (the run driver skips quiet cycles only with the trace off).
# procasm and procfiles are taken from the old build. Each run turns the trace on, runs to the end with E and shows registers, statistics, the
# pipeline and memory; standard output, standard error and traza.log must be identical.
#
# usage: bench/compare_builds.sh OLD_BIN_DIR NEW_BIN_DIR [RANDOM_PROGRAMS]   (default 40)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
count=${3:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

caches_wt="icache_enabled=1 icache_access_time=1 icache_blocks=8 icache_block_bytes=16
  icache_blocks_per_set=1 icache_placement=1 dcache_enabled=1 dcache_access_time=2
  dcache_blocks=16 dcache_block_bytes=16 dcache_blocks_per_set=1 dcache_placement=1
  dcache_write_policy=1"
caches_cb="icache_enabled=1 icache_access_time=2 icache_blocks=16 icache_block_bytes=32
  icache_blocks_per_set=2 icache_placement=3 dcache_enabled=1 dcache_access_time=1
  dcache_blocks=32 dcache_block_bytes=32 dcache_blocks_per_set=2 dcache_placement=3
  dcache_write_policy=2"
configs=()
for mode in 1 0; do
  # shellcheck disable=SC2086
  {
    "$old/procfiles" config "m$mode-none.cfg" serial_mode=$mode mem_access_time=3
    "$old/procfiles" config "m$mode-wt.cfg" serial_mode=$mode mem_access_time=5 mem_interleave=2 \
      $caches_wt
    "$old/procfiles" config "m$mode-cb.cfg" serial_mode=$mode mem_access_time=4 mem_interleave=4 \
      $caches_cb
  }
  configs+=("m$mode-none" "m$mode-wt" "m$mode-cb")
done

programs=()
for p in entero suma burbuja producto; do
  "$old/procasm" -o "$p.bin" -e inicio -D CORTO "$root/bench/programs/$p.s" >/dev/null
  programs+=("$p")
done
for ((seed = 1; seed <= count; ++seed)); do
  awk -v seed="$seed" -f "$root/bench/random_program.awk" >"azar$seed.s"
  "$old/procasm" -o "azar$seed.bin" -e inicio "azar$seed.s" >/dev/null
  programs+=("azar$seed")
done

commands='L\nE\nR\nS\nB\nD 0x100 8\nV 0x10000 16\nV C 0x10000 16\nV 0xF00 2\nQ\n'
# The same with the trace off (the run driver may then skip cycles in which the machine only
# waits), stopped by a cycle cap in mid-run and by T, then run to the end.
commands_quiet='T 3\nR\nE\nR\nS\nV C 0x10000 16\nQ\n'
# One run: run BIN_DIR CONFIG PROGRAM OUT_PREFIX [COMMANDS [OPTIONS...]]
run() {
  local bin=$1 config=$2 program=$3 prefix=$4 input=${5:-$commands}
  shift $(($# < 5 ? $# : 5))
  mkdir -p "$prefix"
  (cd "$prefix" && printf "$input" |
    timeout 120 "$bin/procsim" "$@" -c "$work/$config.cfg" "$work/$program.bin" >stdout 2>stderr ||
    echo "status $?" >>stderr)
}
runs=0
failures=0
for p in "${programs[@]}"; do
  for c in "${configs[@]}"; do
    run "$old" "$c" "$p" old
    run "$new" "$c" "$p" new
    runs=$((runs + 1))
    if [[ ! -s old/traza.log ]]; then
      echo "NO TRACE: $p under $c"
      failures=$((failures + 1))
    fi
    for f in stdout stderr traza.log; do
      if ! cmp -s "old/$f" "new/$f"; then
        echo "DIFFERENT: $p under $c: $f"
        failures=$((failures + 1))
      fi
    done
    rm -rf old new
    # Trace off, capped at an odd number of cycles that may fall inside a wait.
    run "$old" "$c" "$p" old "$commands_quiet" --max-cycles 1237
    run "$new" "$c" "$p" new "$commands_quiet" --max-cycles 1237
    for f in stdout stderr; do
      if ! cmp -s "old/$f" "new/$f"; then
        echo "DIFFERENT (trace off): $p under $c: $f"
        failures=$((failures + 1))
      fi
    done
    rm -rf old new
  done
done
echo "$runs runs of ${#programs[@]} programs under ${#configs[@]} configurations: $failures differences"
[[ $failures -eq 0 ]]
