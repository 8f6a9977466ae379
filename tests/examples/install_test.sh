#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a user would with cmake --install, and checks
# that the four programs run from there, that the installed examples work with them, and that
# every program has a manual page that renders without warnings under its own name.
#
# usage: install_test.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
export LC_ALL=C MANWIDTH=80
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL cmake --install"; exit 1; }
bin=$prefix/bin
examples=$prefix/share/doc/proc88110/examples

for p in procasm procsim procconf procconf-lite; do
  [[ -x $bin/$p ]] || fail "$p is not installed in $bin"
  page=$prefix/share/man/man1/$p.1
  [[ -f $page ]] || { fail "no manual page $page"; continue; }
  man --warnings -l "$page" >"$prefix/page" 2>"$prefix/warnings" || fail "man -l $p.1"
  [[ -s $prefix/warnings ]] && fail "man -l $p.1 warns: $(head -3 "$prefix/warnings")"
  grep -q '^NAME' "$prefix/page" || fail "$p.1 has no NAME section"
  grep -q "$p" "$prefix/page" || fail "$p.1 does not name $p"
  # The page is found by the program's name, as "man procsim" finds it once installed.
  man -M "$prefix/share/man" -w "$p" >/dev/null 2>&1 || fail "man -M ... $p finds no page"
done

# The installed programs on the installed examples: assemble, load, show the configuration.
work=$prefix/work
mkdir -p "$work" && cd "$work" || exit 1
"$bin/procasm" -o bucle.bin -e inicio "$examples/bucle.s" >out 2>err ||
  fail "procasm on the installed bucle.s: $(cat out err)"
printf 'C\nQ\n' | "$bin/procsim" -c "$examples/serie-directa-cb.cfg" bucle.bin >out 2>err ||
  fail "procsim on the installed example: $(cat err)"
grep -q 'Copy-Back' out || fail "procsim did not show the installed configuration"
"$bin/procconf" >out 2>&1
grep -q 'Sintaxis: procconf' out || fail "procconf without a file name"
printf '0n' | "$bin/procconf-lite" new.cfg >out 2>&1 || fail "procconf-lite"
[[ -e new.cfg ]] && fail "procconf-lite wrote a file it was told not to save"

# The installed grading example, with the installed programs and configuration.
if command -v jq >/dev/null || command -v python3 >/dev/null; then
  cp -r "$examples/grading" grading
  (cd grading && PATH="$bin:$PATH" ./grade.sh "$examples/serie-big-endian.cfg" alumno1.s alumno2.s) \
    >out 2>&1
  [[ $(cat out) == $'alumno1.s: pass\nalumno2.s: fail' ]] ||
    fail "the installed grading example printed: $(cat out)"
fi

if ((failures)); then
  echo "install: $failures check(s) failed"
  exit 1
fi
echo "install: every check passed"
