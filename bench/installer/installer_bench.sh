#!/usr/bin/env bash
# installer-host running a package with one Java action, against `java -cp` running the same
# action class directly on a new JVM: wall time of each, median of RUNS runs (default 7).
# The Java-action path (package copy, file install, library and dispatcher extraction, VM start
# inside the host, dispatcher, action) should cost at most 1.5 times the plain run.
#
#   installer_bench.sh JAVA QUENLO_LIBRARY BUILDER_JAR BENCH_JAR TAVRIN_JAR INSTALLER_HOST BASEDIR WORKDIR
set -euo pipefail
java=$1 library=$2 builder_jar=$3 bench_jar=$4 tavrin_jar=$5 host=$6 base=$7 work=$8
runs=${RUNS:-7}

rm -rf "$work"
mkdir -p "$work/out" "$work/tmp"
"$java" -Dquenlo.library="$library" -cp "$builder_jar:$bench_jar" com.norvo.bench.ca.BuildBenchPackage \
  "$base" "$work/out" "$bench_jar" >/dev/null
package=$work/out/bench-action.msi

# Milliseconds of wall time of one command, its output discarded; a failing command stops the run.
elapsed_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

host_times=() java_times=()
for i in $(seq 1 "$runs"); do
  rm -rf "$work/target" "$work/plain"
  mkdir -p "$work/plain"
  host_times+=("$(TMPDIR=$work/tmp elapsed_ms "$host" "$package" "$work/target")")
  test -s "$work/target/ProgramFiles/Bench/settings.properties" || { echo "the action did not run" >&2; exit 1; }
  java_times+=("$(elapsed_ms "$java" -cp "$bench_jar:$tavrin_jar" com.norvo.bench.ca.BenchAction "$work/plain")")
done

host_median=$(printf '%s\n' "${host_times[@]}" | median)
java_median=$(printf '%s\n' "${java_times[@]}" | median)
ratio=$(awk -v a="$host_median" -v b="$java_median" 'BEGIN {printf "%.2f", a / b}')
echo "runs: $runs (load: $(cut -d' ' -f1-3 /proc/loadavg))"
echo "installer-host, one Java action: ${host_times[*]} ms, median $host_median ms"
echo "java -cp, the same action:       ${java_times[*]} ms, median $java_median ms"
echo "ratio: $ratio (goal: at most 1.50)"
awk -v r="$ratio" 'BEGIN {exit !(r <= 1.5)}' && echo "within the goal" || { echo "ABOVE the goal"; exit 1; }
