#!/usr/bin/env bash
# Sets up the machine, builds from scratch and runs every test:
# the Windows tree (mingw-w64) and its tests under Wine, the full Linux build
# (unit tests, integration tests with a real JVM, msitools, cabextract and gcab
# as readers, and Wine's msiexec as the installer engine), then the native unit
# tests again under AddressSanitizer and UBSan, and the tests that exercise
# threads under ThreadSanitizer.
# No check may skip here: a missing tool fails its check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
bash "$root/scripts/wine.sh" install
export QUENLO_ALLOW_SKIP=0
# Text through the tools is UTF-8, as on a user's machine.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
rm -rf "$root/build" "$root/build-win" "$root/build-asan" "$root/build-tsan"

# The Windows tree first: it is the base folder of the Windows packages the Linux tree's
# checks build and install under Wine.
echo "== the Windows tree (mingw-w64, i686)"
"$root/scripts/build.sh" "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake"

"$root/scripts/build.sh" "$root/build" -DQUENLO_BENCH=ON -DQUENLO_WINDOWS_BASE="$root/build-win"
(cd "$root/build" && ctest --output-on-failure --no-tests=error -j2)

echo "== the Windows tree's tests under Wine"
(cd "$root/build-win" && ctest --output-on-failure --no-tests=error -j2)

echo "== native unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$root/build-asan" -DQUENLO_SANITIZE=ON -DQUENLO_BENCH=OFF
(cd "$root/build-asan" &&
  ASAN_OPTIONS=fast_unwind_on_malloc=0 LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" \
    ctest --output-on-failure --no-tests=error -j2 -L unit)

echo "== tests that exercise threads under ThreadSanitizer"
"$root/scripts/build.sh" "$root/build-tsan" -DQUENLO_TSAN=ON -DQUENLO_BENCH=OFF
(cd "$root/build-tsan" &&
  TSAN_OPTIONS="halt_on_error=1" \
    ctest --output-on-failure --no-tests=error -j2 -L tsan)
