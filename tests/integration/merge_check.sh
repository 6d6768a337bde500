#!/usr/bin/env bash
# Merge modules through the natives: the "build" phase builds packages and merges with
# addMergeModule; the "full" phase runs in a fresh VM that never called init and merges into
# a package of the first with addMergeModuleFull.
#
#   merge_check.sh JAVA LIBRARY CLASSPATH BASEDIR MODULES WORKDIR
set -euo pipefail
java=$1 library=$2 classpath=$3 basedir=$4 modules=$5 work=$6

rm -rf "$work"
mkdir -p "$work"
cd "$work"
for phase in build full; do
  echo "--- phase $phase"
  # -Xcheck:jni makes the VM report misuse of JNI by the natives.
  "$java" -Xcheck:jni -Dquenlo.library="$library" -cp "$classpath" com.norvo.builder.merge.it.MergeSuite \
    "$phase" "$basedir" "$modules" "$work"
done
# No temporary cabinet of a merge may stay behind.
leftovers=$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'mm????.tmp' -newer "$work" 2>/dev/null || true)
[ -z "$leftovers" ] || { echo "FAIL: temporary cabinets left: $leftovers"; exit 1; }
echo "PASS"
