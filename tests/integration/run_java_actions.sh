#!/usr/bin/env bash
# Runs the Java custom-action suite in a fresh JVM inside its own empty working directory.
#
#   run_java_actions.sh JAVA LIBRARY CLASSPATH WORKDIR INSTALLER_HOST BASEDIR HELLO_JAR ACTIONS_JAR
#                       FAKE_DISPATCHER_JAR FAILING_LIBRARY
set -euo pipefail
java=$1 library=$2 classpath=$3 work=$4
shift 4
rm -rf "$work"
mkdir -p "$work"
cd "$work"
exec "$java" -Xcheck:jni -Dquenlo.library="$library" -cp "$classpath" com.norvo.ca.suite.JavaActionSuite \
  "$1" "$2" "$work" "$3" "$4" "$5" "$6"
