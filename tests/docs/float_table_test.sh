#!/usr/bin/env bash
# Guards the table of floating-point constants in the user guide ("Reading numbers"). For each
# row the simulator's floating-point unit computes the value as a fraction of two integers (2.5
# is 25 / 10), in single and in double precision, and the row's words are loaded as the guide
# says to write them (a single as one data word; a double with -m l, low word first, loaded
# with ld.d); all must give the patterns the row shows.
#
# usage: float_table_test.sh GUIDE BIN_DIR
set -u
guide=$(realpath "$1")
bin=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '15\n1\n50snl0s' | "$bin/procconf" serie.cfg >/dev/null || exit 1

rows=$(awk '/<!-- float table:/ { on = 1; next }
            on && !/^\|/ { exit }
            on && /^\| *-?[0-9]/ { gsub(/[|`]/, " "); print }' "$guide")
[[ -n $rows ]] || { echo "FAIL no float table found in the guide"; exit 1; }

failures=0
while read -r value single high low; do
  # The value as numerator / denominator: its digits without the point, over 10 per decimal.
  decimals=${value#*.}
  [[ $decimals == "$value" ]] && decimals=""
  numerator=$((10#${value//[-.]/}))
  [[ $value == -* ]] && numerator=$((-numerator))
  denominator=$((10 ** ${#decimals}))
  cat >p.s <<PROGRAM
        org   0x100
inicio: or    r2, r0, low($((numerator & 0xFFFF)))
        or.u  r2, r2, high($((numerator & 0xFFFFFFFF)))
        or    r3, r0, $denominator
        flt.ss r4, r2
        flt.ss r5, r3
        fdiv.sss r6, r4, r5          ; r6: the single computed
        flt.ds r8, r2
        flt.ds r10, r3
        fdiv.ddd r12, r8, r10        ; r12:r13: the double computed
        or    r20, r0, low(words)
        ld    r21, r20, 0            ; r21: the single as written
        ld.d  r22, r20, 4            ; r22:r23: the double as written
        stop
        org   0x200
words:  data  0x$single
        data  0x$low, 0x$high
PROGRAM
  "$bin/procasm" -o p.bin -e inicio p.s >/dev/null || { echo "FAIL $value: not assembled"; exit 1; }
  registers=$(printf 'E\nR\n' | "$bin/procsim" -c serie.cfg p.bin 2>/dev/null)
  reg() { grep -o "R$1 = [0-9A-F]*" <<<"$registers" | tail -1 | cut -d' ' -f3; }
  actual="$(reg 06) $(reg 12) $(reg 13) $(reg 21) $(reg 22) $(reg 23)"
  wanted="$single $high $low $single $high $low"
  if [[ $actual != "$wanted" ]]; then
    echo "FAIL $value: computed single, double, then as written: $actual; the guide says $wanted"
    failures=$((failures + 1))
  fi
done <<<"$rows"
((failures == 0)) || exit 1
echo "float table: $(wc -l <<<"$rows") rows match the floating-point unit"
