#!/usr/bin/env bash
# Guards the reserved words listed next to the label rules of the user guide ("The assembly
# language at a glance"): every word of the first paragraph after the marker comment must be
# refused as a label with "syntax error", every label of the next paragraph accepted.
#
# usage: reserved_words_test.sh GUIDE BIN_DIR
set -u
guide=$1
procasm="$(cd "$2" && pwd)/procasm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The backquoted words of paragraph 1 or 2 after the marker (a colon after a word is dropped;
# texts with blanks, such as `syntax error`, are not words). The next list item ends both.
words() {
  awk -v wanted="$1" '
    /<!-- reserved words:/ { paragraph = 1; next }
    paragraph && /^ *$/ { if (++paragraph > 2) exit; next }
    paragraph && /^- / { exit }
    paragraph == wanted {
      line = $0
      while (match(line, /`[^`]*`/)) {
        word = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
        sub(/:$/, "", word)
        if (word ~ /^[A-Za-z_\/][A-Za-z0-9_\/]*$/) print word
      }
    }' "$guide"
}

# Prints the first line of procasm's answer to a program that uses $1 as a label.
assemble_with_label() {
  printf '        org   0x100\n%s:  or    r2, r0, 5\n        stop\n' "$1" >"$work/p.s"
  (cd "$work" && "$procasm" -o p.bin p.s 2>&1 | grep -v '^procasm-INFO: Compil' | head -1)
}

failures=0
reserved=$(words 1)
free=$(words 2)
[[ $(wc -w <<<"$reserved") -ge 44 && -n $free ]] ||
  { echo "FAIL the guide's lists were not found after the marker"; exit 1; }
for word in $reserved; do
  answer=$(assemble_with_label "$word")
  [[ $answer == "procasm-ERROR: p.s(2) - syntax error" ]] ||
    { echo "FAIL reserved word $word as a label: $answer"; failures=$((failures + 1)); }
done
for label in $free; do
  answer=$(assemble_with_label "$label")
  [[ $answer == "procasm-INFO: Generando Codigo..." ]] ||
    { echo "FAIL label $label: $answer"; failures=$((failures + 1)); }
done
((failures == 0)) || exit 1
echo "reserved words: $(wc -w <<<"$reserved") refused as labels, $(wc -w <<<"$free") other labels accepted"
