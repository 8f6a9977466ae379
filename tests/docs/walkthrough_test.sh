#!/usr/bin/env bash
# Follows the README's five-minute walkthrough as a reader would, in an empty folder: writes the
# program of step 2, assembles it as step 3 says, writes the machine with the one-line answers of
# step 4, types the commands of step 5's table, and checks that every value the walkthrough
# quotes appears: each `...` of the table's second column and each register value it names, and
# the trace lines step 6 names.
#
# usage: walkthrough_test.sh README BIN_DIR
set -u
readme=$(realpath "$1")
bin=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export PATH="$bin:$PATH" LC_ALL=C
walkthrough=$(sed -n '/^## A five-minute walkthrough/,/^## /p' "$readme")

# The first ```sh block after the line that starts step $1.
step_block() {
  awk -v step="**$1." 'index($0, step) == 1 { on = 1 }
                       on == 1 && /^```sh/ { on = 2; next }
                       on == 2 && /^```$/ { exit }
                       on == 2 { print }' <<<"$walkthrough"
}
# Collapses blanks and tabs, so quoted values match the columns of the displays.
squeeze() { iconv -f ISO-8859-1 -t UTF-8 | tr -s ' \t' '  '; }

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

bash -c "$(step_block 2)" || fail "step 2 did not write the program"
bash -c "$(step_block 3)" >assembled 2>&1 || fail "step 3: $(cat assembled)"
[[ $(grep -c '^procasm-INFO:' assembled) == 4 && $(tail -1 assembled) == \
   "procasm-INFO: Programa generado correctamente" ]] || fail "step 3 printed: $(cat assembled)"
answers=$(grep -o "printf '[^']*' | procconf maquina.cfg" <<<"$walkthrough")
bash -c "$answers" >/dev/null || fail "step 4: $answers"

# Step 5's table: | `command` | what you see |
table=$(awk '/^Then type these commands/ { on = 1 } on && /^\| `/ { print } on && /^$/ && seen++ { exit }' \
  <<<"$walkthrough")
commands=$(sed 's/^| `\([^`]*\)`.*/\1/' <<<"$table")
[[ $(wc -l <<<"$commands") -ge 8 ]] || fail "step 5's table was not found"
session=$(procsim -c maquina.cfg suma.bin <<<"$commands" 2>&1 | squeeze)
while IFS= read -r row; do
  seen=$(cut -d'|' -f3- <<<"$row")
  values=$(grep -o '`[^`]*`' <<<"$seen" | tr -d '`'; grep -o 'R[0-9][0-9] = [0-9A-F]\{8\}' <<<"$seen")
  while IFS= read -r value; do
    [[ -z $value ]] && continue
    grep -qF -- "$(tr -s ' ' <<<"$value")" <<<"$session" || fail "step 5 quotes '$value', not in the session"
  done <<<"$values"
done <<<"$table"

# Step 6: the trace holds every kind of line the walkthrough names.
names=$(awk '/^\*\*6\. Read the trace/ { on = 1 } on && /^To go further/ { exit } on' <<<"$walkthrough" |
  grep -o '`[A-Z][A-Za-z_0-9.]*\((entrada)\|(salida)\|(admitida)\|(\.\.\.)\|: \.\.\.\)\?`' | tr -d '`')
[[ -n $names ]] || fail "step 6 names no trace lines"
while IFS= read -r name; do
  prefix=${name%%...*}
  prefix=${prefix%(}
  grep -qF -- "$prefix" traza.log || fail "step 6 names $name, not in traza.log"
done <<<"$names"

((failures == 0)) || { echo "--- the session of step 5"; echo "$session"; exit 1; }
echo "walkthrough: steps 2 to 6 give every value they quote"
