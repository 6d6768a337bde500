#!/usr/bin/env bash
# Sets up the machine, builds from scratch and runs every test:
# the full build (unit, integration with a real JVM and the msitools readers)
# and the native unit tests again under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
rm -rf "$root/build" "$root/build-asan"
"$root/scripts/build.sh" "$root/build" -DQUENLO_BENCH=ON
(cd "$root/build" && ctest --output-on-failure -j2)
"$root/scripts/build.sh" "$root/build-asan" -DQUENLO_SANITIZE=ON -DQUENLO_BENCH=OFF
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j2 -L unit)
