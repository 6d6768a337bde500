#!/usr/bin/env bash
# Sets up the machine, builds from scratch and runs every test:
# the full build (unit tests, integration tests with a real JVM, msitools,
# cabextract and gcab as readers, and Wine's msiexec as the installer engine),
# then the native unit tests again under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
bash "$root/scripts/wine.sh" install
rm -rf "$root/build" "$root/build-asan"
"$root/scripts/build.sh" "$root/build" -DQUENLO_BENCH=ON
(cd "$root/build" && ctest --output-on-failure -j2)
"$root/scripts/build.sh" "$root/build-asan" -DQUENLO_SANITIZE=ON -DQUENLO_BENCH=OFF
(cd "$root/build-asan" &&
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" ctest --output-on-failure -j2 -L unit)
