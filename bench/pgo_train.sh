#!/usr/bin/env bash
# The training run of the profile-guided build (cmake -DPROC_PGO=ON): runs an instrumented
# procsim on the bench programs cut short (-D CORTO), so that its profile, written to
# PROFILE_DIR when each run ends, shows the compiler where the simulator spends its time.
#
#   - the four programs of bench/programs under the serial and the two-wide parallel machine of
#     bench/configs.sh (both caches on), with --batch: the cycle loop as bench/run.sh measures it;
#   - the integer loop and the array sum on machines without caches, one with interleaved
#     memory, so the memory waits of an uncached access are trained too;
#   - a short run in the console with the trace on, then the registers and statistics.
#
# Only procsim's runs count: the profile left by procasm and procfiles, which write the programs
# and machines, is removed before them. The whole run takes a few seconds.
#
# usage: bench/pgo_train.sh INSTRUMENTED_BIN_DIR PROFILE_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
profile=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shellcheck source=bench/configs.sh
source "$root/bench/configs.sh"
write_bench_configs "$bin"
"$bin/procfiles" config none-serial.cfg serial_mode=1 mem_access_time=3
"$bin/procfiles" config none-parallel.cfg serial_mode=0 mem_access_time=4 mem_interleave=2
programs=(entero suma burbuja producto)
for p in "${programs[@]}"; do
  "$bin/procasm" -o "$p.bin" -e inicio -D CORTO "$root/bench/programs/$p.s" >/dev/null
done
rm -rf "$profile"

# A run ends with status 0 at the end of the program and 3 at the cycle cap; anything else is a
# fault of the instrumented build, and a profile from it would not be worth using.
batch() {
  local status=0
  "$bin/procsim" "$@" --batch </dev/null >/dev/null 2>errors || status=$?
  if ((status != 0 && status != 3)); then
    echo "pgo_train.sh: procsim $* ended with status $status" >&2
    cat errors >&2
    exit 1
  fi
}
for p in "${programs[@]}"; do
  for mode in serial parallel; do
    batch -c "$mode.cfg" "$p.bin"
  done
done
for p in entero suma; do
  for mode in serial parallel; do
    batch -c "none-$mode.cfg" --max-cycles 300000 "$p.bin"
  done
done
for mode in serial parallel; do
  printf 'L\nE\nR\nS\nQ\n' |
    "$bin/procsim" -c "$mode.cfg" --max-cycles 20000 suma.bin >/dev/null 2>&1
done
if [[ ! -d $profile ]]; then
  echo "pgo_train.sh: no profile was written to $profile" >&2
  exit 1
fi
