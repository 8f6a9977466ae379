#!/usr/bin/env bash
# Runs the README's demonstration without a terminal, in a given build tree, and checks the
# session it prints: the example assembled, then E, S and Q each after its prompt.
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
expect '^88110> S$'
expect '^ESTADISTICAS DE LA CACHE DE DATOS:$'
expect '^88110> Q$'
if ((failures)); then
  cat "$out"
  exit 1
fi
echo "demo: every check passed"
