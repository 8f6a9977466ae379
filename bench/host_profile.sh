#!/usr/bin/env bash
# Where procsim's host instructions go, function by function, per simulated instruction: one
# bench program, cut short (-D CORTO, then capped), runs with E under callgrind in one mode, on
# the configurations of bench/run.sh. Each host instruction is charged to the innermost function
# its code came from, inlined or not, so the cycle loop (which has almost everything compiled
# into it) splits into the phases and helpers written in the source. Only procsim's own code is
# counted (the C library's work, such as the start-up's page clearing, is not); the start-up's
# own share is included, and at the default cap it is under 0.1 %.
#
# It needs a build with debug information, for addr2line to name the inlined functions:
#   cmake -S . -B build-prof -DCMAKE_BUILD_TYPE=Release -DPROC_TESTS=OFF -DCMAKE_CXX_FLAGS=-g
#   cmake --build build-prof && cp build/bin/procfiles build-prof/bin/
# (procfiles, which writes the configurations, is built with the tests.)
#
# usage: bench/host_profile.sh BIN_DIR PROGRAM serial|parallel [CYCLES] [ROWS]
#        PROGRAM: a bench program's name, or a source file of its own (ending in .s)
#        CYCLES: default 200000; ROWS: default 40
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
program=$2
mode=$3
cap=${4:-200000}
rows=${5:-40}
for tool in valgrind addr2line objdump; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: no profile"
    exit 1
  fi
done
if ! objdump -h "$bin/procsim" | grep -q debug_info; then
  echo "$bin/procsim has no debug information: build it with -g (see the head of this script)"
  exit 1
fi
source=$root/bench/programs/$program.s
[[ $program == *.s ]] && source=$(realpath "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shellcheck source=bench/configs.sh
source "$root/bench/configs.sh"
write_bench_configs "$bin"
"$bin/procasm" -o p.bin -e inicio -D CORTO "$source" >/dev/null
printf 'E\nQ\n' | valgrind --tool=callgrind --dump-instr=yes --compress-pos=no \
  --compress-strings=no --callgrind-out-file=cg.out "$bin/procsim" --max-cycles "$cap" \
  -c "$mode.cfg" p.bin >out 2>err
instructions=$(grep -a -o 'Tot. Inst *: [0-9]*' out | tail -1 | awk '{ print $NF }')

# Self cost of each address of procsim's code. A cost line right after "calls=" is the call's
# inclusive cost, charged to the callee already: it is skipped.
awk -v object="$bin/procsim" '
  /^ob=/ { mine = substr($0, 4) == object; next }
  /^calls=/ { after_call = 1; next }
  /^0x[0-9a-f]+ / {
    if (after_call) { after_call = 0; next }
    if (mine) cost[$1] += $3
  }
  END { for (a in cost) print a, cost[a] }' cg.out >costs
if [[ ! -s costs ]]; then
  echo "callgrind counted nothing in $bin/procsim"
  exit 1
fi

# addr2line -a -i -f: each address, then its function chain from the innermost out, a line of
# source after each name. The first name after an address is the one charged.
cut -d' ' -f1 costs | addr2line -a -i -f -C -e "$bin/procsim" | awk '
  /^0x/ { address = $0; first = 1; next }
  first { gsub(/\(anonymous namespace\)/, "anon"); sub(/\(.*/, ""); print address, $0; first = 0 }' >names

printf '%s, %s mode: %s simulated instructions; host instructions per simulated one\n' \
  "$(basename "$source" .s)" "$mode" "$instructions"
# addr2line writes each address with leading zeros, callgrind without.
awk -v n="$instructions" '
  NR == FNR { cost[$1] = $2; next }
  {
    address = $1
    sub(/^0x0*/, "0x", address)
    $1 = ""
    sub(/^ /, "")
    by_name[$0] += cost[address]
    total += cost[address]
  }
  END {
    printf "%10.1f  all of procsim\n", total / n
    for (f in by_name) printf "%10.1f  %s\n", by_name[f] / n, f
  }' costs names | sort -k1,1 -g -r | head -n "$((rows + 1))"
