#!/usr/bin/env bash
# Runs one builder suite in a fresh JVM inside its own empty working directory, where the
# build log and the packages appear; "base" there links to the build tree's base directory.
# With EXPECTED given, the suite's standard output (its markers and the natives' trace lines)
# must equal that file.
#
#   run_suite.sh JAVA LIBRARY CLASSPATH BASEDIR WORKDIR SUITE [EXPECTED]
set -euo pipefail
java=$1 library=$2 classpath=$3 basedir=$4 work=$5 suite=$6 expected=${7:-}

rm -rf "$work"
mkdir -p "$work"
cd "$work"
ln -s "$basedir" base

rc=0
# -Xcheck:jni makes the VM report misuse of JNI by the natives; a GLib critical (misuse of
# libmsi by the stand-in) ends the run.
G_DEBUG=fatal-criticals "$java" -Xcheck:jni -Dquenlo.library="$library" -cp "$classpath" com.norvo.builder.it.Suites "$suite" \
  >stdout.txt || rc=$?
cat stdout.txt
if [ -n "$expected" ] && ! diff -u "$expected" stdout.txt >stdout.diff; then
  echo "FAIL: standard output differs from $expected:"
  cat stdout.diff
  rc=1
fi
exit "$rc"
