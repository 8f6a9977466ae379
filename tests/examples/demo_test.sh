#!/usr/bin/env bash
# Runs the README's demonstration without a terminal, in a given build tree, and checks the
# session it prints: the example assembled, then E, V C suma 1, S and Q each after its prompt.
# The V C command is the one the demonstration's hint names for the total: it must show it
# (1141, 0x475, byte-reversed in little-endian memory), not the zeros main memory still holds.
#
# usage: demo_test.sh REPO BUILD_DIR
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
LC_ALL=C PROC_BUILD_DIR=$2 "$1/scripts/demo.sh" </dev/null >"$out" 2>/dev/null
status=$?
failures=0
expect() {
  grep -q -- "$1" "$out" || { echo "FAIL the session lacks: $1"; failures=$((failures + 1)); }
}
[[ $status -eq 0 ]] || { echo "FAIL status $status"; failures=$((failures + 1)); }
expect '^procasm-INFO: Programa generado correctamente$'
expect '^configuracion: ../examples/serie-directa-cb.cfg Instrucciones: suma_vector.bin$'
expect '^ PC=256 '
expect '^88110> E$'
# The row of the word at suma (540): its block's address, three blank columns, the total.
grep -A2 -- '^88110> V C suma 1$' "$out" | grep -q '^ *528  *75040000$' ||
  { echo "FAIL V C suma 1 does not show the total 75040000"; failures=$((failures + 1)); }
expect '^88110> S$'
expect '^ESTADISTICAS DE LA CACHE DE DATOS:$'
expect '^88110> Q$'
if ((failures)); then
  cat "$out"
  exit 1
fi
echo "demo: every check passed"
