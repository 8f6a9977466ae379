#!/usr/bin/env bash
# Runs one example of a Markdown document exactly as a reader would and checks that every output
# block it quotes is what the programs print, so quoted sessions cannot go stale unnoticed.
#
# An example is made of fenced blocks, each right after a comment line naming the example:
#   <!-- check NAME: file FILE -->  the block is written to FILE in an empty folder;
#   <!-- check NAME: run -->        the block is run there with bash (built programs first on PATH);
#   <!-- check NAME: input -->      the block is what is typed at the simulator's prompt;
#   <!-- check NAME: output -->     the block must appear, as consecutive lines, in what the run
#                                   showed: standard output as it looks at a terminal (each typed
#                                   command after its prompt), or standard error.
# Output is converted from ISO-8859-1 to UTF-8; blanks at the end of lines are ignored.
#
# usage: check_guide_example.sh DOCUMENT BIN_DIR NAME
set -u
document=$1
bin_dir=$(cd "$2" && pwd)
name=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The section the example sits in, for the messages.
section=$(awk -v name="$name" '
  /^## / { heading = substr($0, 4) }
  index($0, "<!-- check " name ":") == 1 { print heading; exit }' "$document")
if [[ -z $section ]]; then
  echo "FAIL no example \"$name\" in $document"
  exit 1
fi

# Splits the example into numbered files: block.N (contents) and kind.N (what the comment says).
awk -v name="$name" -v dir="$work" '
  index($0, "<!-- check " name ":") == 1 {
    kind = substr($0, length("<!-- check " name ":") + 2)
    sub(/ *-->$/, "", kind)
    want = 1
    next
  }
  want == 1 && /^```/ { count++; print kind > (dir "/kind." count); want = 2; printf "" > (dir "/block." count); next }
  want == 2 && /^```$/ { want = 0; next }
  want == 2 { print > (dir "/block." count) }
  want == 1 { want = 0 }' "$document"
markers=$(grep -c "^<!-- check $name:" "$document")
blocks=$(find "$work" -maxdepth 1 -name 'kind.*' | wc -l)
if ((markers != blocks)); then
  echo "FAIL example $name: $markers comments but $blocks blocks (a fence must follow each comment)"
  exit 1
fi

mkdir "$work/run"
: >"$work/input"
: >"$work/script"
outputs=()
for ((n = 1; n <= blocks; n++)); do
  read -r kind argument <"$work/kind.$n"
  case $kind in
    file) cp "$work/block.$n" "$work/run/$argument" ;;
    run) cat "$work/block.$n" >>"$work/script" ;;
    input) cat "$work/block.$n" >>"$work/input" ;;
    output) outputs+=("$n") ;;
    *) echo "FAIL unknown block kind \"$kind\" in example $name"; exit 1 ;;
  esac
done

(cd "$work/run" && PATH="$bin_dir:$PATH" LC_ALL=C timeout 60 bash "$work/script" \
   <"$work/input" >"$work/stdout" 2>"$work/stderr")

# Standard output as a terminal shows it: each command typed after the prompt that read it,
# unless the program already echoed it there.
LC_ALL=C awk -v input="$work/input" '
  BEGIN { while ((getline line < input) > 0) command[++count] = line; RS = "\001" }
  {
    text = $0
    while ((at = index(text, "88110> ")) > 0) {
      printf "%s", substr(text, 1, at + 6)
      text = substr(text, at + 7)
      if (++used > count) continue
      echoed = command[used] "\n"
      if (substr(text, 1, length(echoed)) == echoed) continue
      printf "%s\n", command[used]
    }
    printf "%s", text
  }' "$work/stdout" | iconv -f ISO-8859-1 -t UTF-8 | sed 's/[ \t]*$//' >"$work/terminal"
iconv -f ISO-8859-1 -t UTF-8 "$work/stderr" | sed 's/[ \t]*$//' >"$work/errors"

# True when the lines of $1 appear as consecutive lines of $2.
contains() {
  awk 'NR == FNR { want[++n] = $0; next }
       { seen[++m] = $0 }
       END {
         for (start = 1; start + n - 1 <= m; start++) {
           for (i = 1; i <= n && seen[start + i - 1] == want[i]; i++) {}
           if (i > n) exit 0
         }
         exit 1
       }' "$1" "$2"
}

failures=0
for n in "${outputs[@]}"; do
  sed 's/[ \t]*$//' "$work/block.$n" >"$work/expected"
  if ! contains "$work/expected" "$work/terminal" && ! contains "$work/expected" "$work/errors"; then
    failures=$((failures + 1))
    echo "FAIL guide section \"$section\", example $name: this quoted block is not what the run shows:"
    cat "$work/expected"
  fi
done
if ((failures)); then
  echo "--- what the run showed on standard output (as at a terminal): regenerate the quotes from"
  echo "--- it, then reread the text around them, which may name their numbers"
  cat "$work/terminal"
  echo "--- standard error"
  cat "$work/errors"
  exit 1
fi
echo "guide section \"$section\", example $name: ${#outputs[@]} quoted blocks match the run"
