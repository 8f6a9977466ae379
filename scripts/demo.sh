#!/usr/bin/env bash
# The demonstration: builds what is missing, assembles a bundled example (the array sum) and
# starts the simulator on it with a bundled machine configuration (serial, direct-mapped
# copy-back data cache).
#
# At a terminal the simulator's prompt is yours: E runs the program, R shows the registers,
# V C suma 1 shows the total (from the data cache: the cache is copy-back, so main memory holds
# the old word until the block is replaced), S the data cache statistics, H the help, Q quits.
# When standard input is not a terminal (a script, CI), the commands E, V C suma 1, S and Q are
# run and the session is printed, each command after its prompt; the status is the simulator's.
#
# The programs print ISO-8859-1 texts; on a UTF-8 terminal they are shown through luit (or
# converted with iconv when the output is not a terminal), so accented letters read right.
#
# PROC_BUILD_DIR names another build tree to use (the tests run the demo in theirs).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${PROC_BUILD_DIR:-build}

scripts/install-deps.sh >&2
if [[ -f $build/CMakeCache.txt ]]; then
  cmake --build "$build" -j "$(nproc)" --target procasm procsim example_configs >&2
else
  scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DPROC_TESTS=OFF >&2
fi

# The simulator writes its trace file, traza.log, in the folder where it runs.
mkdir -p "$build/demo"
cd "$build/demo"
echo "\$ cd $(realpath --relative-to="$repo" .)"
bin=../bin
source=$(realpath --relative-to=. "$repo/examples/suma_vector.s")
config=../examples/serie-directa-cb.cfg

utf8=0
[[ "$(locale charmap 2>/dev/null || true)" == UTF-8 ]] && utf8=1
# Shows Latin-1 text on a UTF-8 output; leaves it as it is anywhere else.
to_terminal() {
  if ((utf8)); then iconv -f ISO-8859-1 -t UTF-8; else cat; fi
}

echo "\$ procasm -o suma_vector.bin -e inicio $source"
"$bin/procasm" -o suma_vector.bin -e inicio "$source" 2>&1 | to_terminal
echo "\$ procsim -c $config suma_vector.bin"

if [[ -t 0 ]]; then
  echo "(E runs the program, R shows the registers, V C suma 1 the total, S the cache, H help, Q quits)"
  echo "(The total is in the data cache only: it is copy-back, so V suma, which reads memory, shows 0.)"
  if ((utf8)) && command -v luit >/dev/null; then
    exec luit -encoding ISO-8859-1 "$bin/procsim" -c "$config" suma_vector.bin
  fi
  if ((utf8)); then echo "(luit is not installed: accented letters show as a replacement mark.)"; fi
  exec "$bin/procsim" -c "$config" suma_vector.bin
fi

# procsim echoes each command after the prompt that read it, as a terminal would show it.
printf '%s\n' E "V C suma 1" S Q | "$bin/procsim" -c "$config" suma_vector.bin 2>&1 | to_terminal
