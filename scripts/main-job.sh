#!/usr/bin/env bash
# Sets up the machine, builds the project and writes a sample package, then lists it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" "$root/build" -DQUENLO_BENCH=OFF
out="$root/out"
mkdir -p "$out"
"$root/build/msidb/sample-package" "$out/sample.msi"
echo "== tables of $out/sample.msi"
msiinfo tables "$out/sample.msi"
