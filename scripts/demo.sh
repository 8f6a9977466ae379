#!/usr/bin/env bash
# Builds the programs and shows what each one is for.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DPROC_TESTS=OFF
for p in procasm procsim procconf procconf-lite; do
  echo "== $p"
  build/bin/$p -h 2>&1 || true
done
