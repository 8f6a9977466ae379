#!/usr/bin/env bash
# Runs the grading example as the guide shows it, checking the reports with jq and then with
# python3 alone (jq kept off the path), and compares what it prints.
#
# usage: grading_test.sh REPO BUILD_DIR
set -u
repo=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected=$'alumno1.s: pass\nalumno2.s: fail'
failures=0
checked=0
grade() {  # grade NAME PATH
  rm -rf "$work/grading"
  cp -r "$repo/examples/grading" "$work/grading"
  local out
  out=$(cd "$work/grading" &&
    PATH=$2 "$BASH" ./grade.sh "$build/examples/serie-big-endian.cfg" alumno1.s alumno2.s 2>&1)
  checked=$((checked + 1))
  if [[ $out != "$expected" ]]; then
    echo "FAIL with $1: the grader printed"
    echo "$out"
    failures=$((failures + 1))
  fi
}
command -v jq >/dev/null && grade jq "$build/bin:$PATH"
if python=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null); then
  mkdir "$work/python-only"
  ln -s "$python" "$work/python-only/python3"
  grade python3 "$build/bin:$work/python-only"
fi
((checked)) || { echo "FAIL neither jq nor python3 is installed"; exit 1; }
((failures)) && exit 1
echo "grading: $checked checks passed"
