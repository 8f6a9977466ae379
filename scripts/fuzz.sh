#!/usr/bin/env bash
# Coverage-guided fuzzing with clang's libFuzzer: builds the fuzz targets of tests/fuzz/ in
# build-fuzz/ (AddressSanitizer and UndefinedBehaviorSanitizer on) and runs each for a while.
#
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   SECONDS  how long each target runs: 60 by default; 14400 runs them for four hours
#   TARGET   procasm          the assembler on any source text, with includes and options
#            procsim-files    the configuration and program loaders, then console commands
#            programs-serial  generated programs in serial mode: no wedge, no pipeline alarm
#            programs-parallel  the same in parallel mode, with the results checked against
#                             serial mode
#            editors          procconf and procconf-lite on any key stream
#   Without targets: every target of the default set (FUZZ_DEFAULT_TARGETS below), which leaves
#   programs-parallel out.
#
# FUZZ_JOBS=n runs n targets at once (the number of cores by default). Each target keeps the
# inputs that reached new code in build-fuzz/corpus/TARGET, so a later run goes on from there.
# A finding (crash, sanitizer report, hang, wedge, wrong result) is saved as
# build-fuzz/findings/TARGET/crash-* (or timeout-*, oom-*); the script then shows the end of
# the target's log, build-fuzz/logs/TARGET.log, and fails. Reproduce a finding with
#   build-fuzz/bin/fuzz_TARGET build-fuzz/findings/TARGET/crash-...
# (procsim-files becomes fuzz_procsim_files, and so on).
#
# Without clang, or when libFuzzer cannot be linked, it says so and succeeds without fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."

# programs-parallel is left out of the default set: it checks parallel results against serial
# mode, a search that belongs with the comparison harness (SEEDS=n) when the pipeline changes,
# not in every test run. Name it to run it.
FUZZ_DEFAULT_TARGETS=(procasm procsim-files programs-serial editors)

seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=("${FUZZ_DEFAULT_TARGETS[@]}")
jobs=${FUZZ_JOBS:-$(nproc)}
# Absolute: a target works in a scratch folder of its own.
build=$PWD/build-fuzz

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed; the fuzz targets are not built (apt-get install clang)"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  echo "fuzz: clang++ cannot link libFuzzer (-fsanitize=fuzzer); install libclang-rt-dev"
  exit 0
fi

executables=()
for t in "${targets[@]}"; do
  case $t in
    procasm | procsim-files | programs-serial | programs-parallel | editors) ;;
    *) echo "fuzz: no target $t" >&2; exit 2 ;;
  esac
  executables+=("fuzz_${t//-/_}")
done
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPROC_SANITIZE=ON -DPROC_FUZZ=ON -DPROC_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${executables[@]}"

# Starting inputs: the example programs for the assembler, the example configurations' keys
# for the editors (their trailing bytes pick procconf and no file at first).
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/procasm" "$seeds/editors"
for s in examples/*.s bench/programs/*.s; do
  { printf '\0'; cat "$s"; } >"$seeds/procasm/$(basename "$s")"
done
for k in examples/configs/*.keys; do
  { cat "$k"; printf '\0\0'; } >"$seeds/editors/$(basename "$k")"
done

# libFuzzer's options: -timeout catches a run that hangs (the programs targets catch wedges
# themselves, well before it); -rss_limit_mb leaves room for the sanitizers.
run_target() {
  local t=$1 exe=fuzz_${1//-/_}
  mkdir -p "$build/corpus/$t" "$build/findings/$t" "$build/logs" "$seeds/$t"
  rm -rf "$build/scratch/$t"
  mkdir -p "$build/scratch/$t"
  FUZZ_SCRATCH_DIR=$build/scratch/$t "$build/bin/$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
    "$build/corpus/$t" "$seeds/$t" >"$build/logs/$t.log" 2>&1
}

echo "fuzz: ${targets[*]}, ${seconds} s each, $jobs at a time"
failed=()
pids=()
names=()
wait_one() {
  local status=0
  wait "${pids[0]}" || status=$?
  if ((status)); then
    failed+=("${names[0]}")
  else
    echo "fuzz: ${names[0]}: $(grep -E '^Done [0-9]+ runs' "$build/logs/${names[0]}.log" || true)"
  fi
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
}
for t in "${targets[@]}"; do
  ((${#pids[@]} < jobs)) || wait_one
  run_target "$t" &
  pids+=($!)
  names+=("$t")
done
while ((${#pids[@]})); do wait_one; done

for t in "${failed[@]}"; do
  echo "fuzz: $t FAILED; the end of $build/logs/$t.log:"
  tail -n 60 "$build/logs/$t.log"
  ls "$build/findings/$t"
done
((${#failed[@]} == 0))
