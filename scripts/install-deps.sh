#!/usr/bin/env bash
# Installs the build tools and libraries this project needs, only those that are missing.
set -euo pipefail
packages=(cmake g++ make ninja-build libreadline-dev libncurses-dev libgtest-dev libgmock-dev
  man-db groff-base nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
sudo=""
[[ $(id -u) -ne 0 ]] && sudo=sudo
updated=0
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# clang with libFuzzer for scripts/fuzz.sh (about 55 MB to download). Without it the fuzz
# targets are skipped, so a failure here only says so.
fuzzer_library() { compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' >/dev/null; }
if ! command -v clang++ >/dev/null || ! fuzzer_library; then
  fuzz_packages=(clang)
  ((updated)) || $sudo apt-get update -qq || true
  # Debian 12 keeps libFuzzer in a package of its own; elsewhere it comes with clang.
  apt-cache show libclang-rt-dev >/dev/null 2>&1 && fuzz_packages+=(libclang-rt-dev)
  echo "installing: ${fuzz_packages[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${fuzz_packages[@]}" || echo "install-deps: clang could not be installed; no fuzzing"
fi

# Chromium (headless) and HTML Tidy check the pipeline diagram's page in the tests; without them
# those tests are skipped and say why, so a failure here only says so.
if ! command -v chromium >/dev/null || ! command -v tidy >/dev/null; then
  ((updated)) || $sudo apt-get update -qq || true
  echo "installing: chromium tidy"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    chromium tidy || echo "install-deps: chromium or tidy could not be installed; the page tests are skipped"
fi
