#!/usr/bin/env bash
# Runs every transcript case below a folder and compares what the real programs print and write.
#
# A case is a folder holding a file `cmd` (one shell command line, run with the built programs
# first on PATH), optional `stdin` and input files, and what is expected: `stdout`, `stderr`
# (missing: empty), `status` (missing: 0) and, in a folder `expected/`, files the run must leave
# in its working directory. Each case runs in a fresh temporary copy of its folder.
#
# usage: run_transcripts.sh BIN_DIR CASES_DIR [CASE_FILTER]
# With UPDATE=1 in the environment the expected files are rewritten from the actual run.
set -u
bin_dir=$(cd "$1" && pwd)
cases_dir=$(cd "$2" && pwd)
filter=${3:-}
export PATH="$bin_dir:$PATH"
export LC_ALL=C

pass=0
fail=0
failed=()
while IFS= read -r cmd_file; do
  case_dir=$(dirname "$cmd_file")
  name=${case_dir#"$cases_dir"/}
  [[ -n "$filter" && "$name" != *"$filter"* ]] && continue
  work=$(mktemp -d)
  (cd "$case_dir" && tar cf - --exclude=./stdout --exclude=./stderr --exclude=./status \
     --exclude=./expected --exclude=./cmd .) | (cd "$work" && tar xf -)
  stdin_file=/dev/null
  [[ -f "$case_dir/stdin" ]] && stdin_file="$case_dir/stdin"
  (cd "$work" && rm -f stdin && timeout 60 bash -c "$(cat "$cmd_file")" \
     <"$stdin_file" >"$work.out" 2>"$work.err")
  status=$?
  ok=1
  report=""
  if [[ "${UPDATE:-0}" == 1 ]]; then
    cp "$work.out" "$case_dir/stdout"
    cp "$work.err" "$case_dir/stderr"
    [[ -s "$case_dir/stdout" ]] || rm -f "$case_dir/stdout"
    [[ -s "$case_dir/stderr" ]] || rm -f "$case_dir/stderr"
    if [[ $status -ne 0 ]]; then echo "$status" >"$case_dir/status"; else rm -f "$case_dir/status"; fi
    if [[ -d "$case_dir/expected" ]]; then
      for f in "$case_dir"/expected/*; do cp "$work/$(basename "$f")" "$f" 2>/dev/null; done
    fi
  else
    for stream in stdout stderr; do
      actual="$work.out"
      [[ $stream == stderr ]] && actual="$work.err"
      expected="$case_dir/$stream"
      [[ -f "$expected" ]] || expected=/dev/null
      if ! cmp -s "$expected" "$actual"; then
        ok=0
        report+="--- $stream differs (expected < > actual)"$'\n'
        report+=$(diff <(od -c "$expected") <(od -c "$actual") | head -40)$'\n'
      fi
    done
    want=0
    [[ -f "$case_dir/status" ]] && want=$(tr -d '[:space:]' <"$case_dir/status")
    if [[ "$status" != "$want" ]]; then
      ok=0
      report+="--- status: expected $want, got $status"$'\n'
    fi
    if [[ -d "$case_dir/expected" ]]; then
      for f in "$case_dir"/expected/*; do
        if ! cmp -s "$f" "$work/$(basename "$f")"; then
          ok=0
          report+="--- file $(basename "$f") differs or is missing"$'\n'
        fi
      done
    fi
  fi
  rm -rf "$work" "$work.out" "$work.err"
  if [[ $ok == 1 ]]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    failed+=("$name")
    echo "FAIL $name"
    printf '%s' "$report"
  fi
done < <(find "$cases_dir" -name cmd -type f | sort)

echo "transcripts: $pass passed, $fail failed"
[[ $fail -eq 0 ]]
