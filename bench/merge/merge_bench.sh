#!/usr/bin/env bash
# Merging a module of COUNT files (default 1000) into a package of COUNT files, against
# building that package with BuildFromFolder. Both are medians of RUNS runs (default 5); the
# package build is a whole tool process, JVM start included, with the JVM options of
# scripts/main-job.sh; the merge is the natives' procedure in one process, split into merging
# the rows (open, merge, commit), re-packing the module's cabinet and embedding it. Two
# modules: one whose cabinet follows the File Sequence (taken as it is) and one whose cabinet
# runs against it (re-packed by our writer).
#
#   [RUNS=n] merge_bench.sh JAVA LIBRARY BUILDER_JAR CORPUS_JAR MERGE_BENCH BASEDIR WORKDIR [COUNT]
set -euo pipefail
java=$1 library=$2 builder_jar=$3 corpus_jar=$4 bench=$5 basedir=$6 work=$7 count=${8:-1000}
runs=${RUNS:-5}
jvm_options=(-XX:TieredStopAtLevel=1)

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work"
mkdir -p "$work"
"$java" -cp "$corpus_jar" GenerateCorpus "$work" "$count"

times=()
for ((run = 1; run <= runs; run++)); do
  rm -rf "$work/pkg"
  mkdir -p "$work/pkg"
  t0=$(now)
  "$java" "${jvm_options[@]}" -Dquenlo.library="$library" -cp "$builder_jar" \
    com.norvo.builder.tool.BuildFromFolder \
    --source "$work/src" --basedir "$basedir" --out "$work/pkg" --package bench.msi \
    --name "Merge Bench" --version 1.0.0 --manufacturer "Quenlo bench" \
    --upgrade-code '{5A3C1E2B-4D6F-4A81-9B0C-2D4E6F8A0B1C}' >"$work/build.log" 2>&1 \
    || { tail -5 "$work/build.log"; exit 1; }
  times+=("$(since "$t0")")
  echo "   run $run: BuildFromFolder ${times[-1]} s"
done
build=$(median "${times[@]}")
echo "BuildFromFolder of $count files, median of $runs: $build s"

for order in ordered reversed; do
  echo "== module of $count files, cabinet $order to the File Sequence"
  "$bench" module "$work/module.msm" "$count" $([ "$order" = reversed ] && echo reversed)
  "$bench" run "$work/pkg/bench.msi" "$work/module.msm" "$runs" Complete INSTALLDIR | tee "$work/merge-$order.txt"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for order in ordered reversed; do
  whole=$(sed -n 's/^merge median.*whole \([0-9.]*\) s.*/\1/p' "$work/merge-$order.txt")
  awk -v o="$order" -v m="$whole" -v b="$build" 'BEGIN {
    printf "%s cabinet: merge %.3f s / package build %.3f s = %.2f (goal: at most 1)\n", o, m, b, m / b;
    exit (m <= b) ? 0 : 1 }' || status=1
done
exit "$status"
