#!/usr/bin/env bash
# Grades solutions of the assignment in README.md: grade.sh MACHINE.cfg SOLUTION.s...
# MACHINE.cfg is big-endian, so the table's bytes and the report's words read as numbers.
cfg=$1; shift
printf '\0\0\0\5\0\0\0\12\0\0\0\24\0\0\0\50' >tabla.bin   # 5, 10, 20, 40: the sum is 75
for s in "$@"; do
  b=${s%.s}.bin r=${s%.s}.json
  procasm -m b -o "$b" -e inicio "$s" >/dev/null 2>&1 || { echo "$s: does not assemble"; continue; }
  procsim -c "$cfg" --batch --max-cycles 100000 --set r3=4 --load 0x1000=tabla.bin \
    --dump suma:1 --report "$r" "$b" >/dev/null 2>&1
  if command -v jq >/dev/null; then
    jq -e '.stop == "end" and .registers[2] == 75 and .dumps[0].words == [75]' "$r" >/dev/null
  else python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))
sys.exit(not (r["stop"] == "end" and r["registers"][2] == 75 and r["dumps"][0]["words"] == [75]))' "$r"
  fi && echo "$s: pass" || echo "$s: fail"
done
