#!/usr/bin/env bash
# Package builds side by side: BuildFromFolder (libquenlo in a JVM) against wixl building the
# same package from a .wxs, for corpora of small files. Wall time of each whole process,
# JVM start included; the corpus is written (and so in the page cache) before either runs.
#
#   package_bench.sh JAVA LIBRARY BUILDER_JAR BENCH_JAR BASEDIR WORKDIR [COUNT...]
#
# COUNT defaults to 1000 5000 20000.
set -euo pipefail
java=$1 library=$2 builder_jar=$3 bench_jar=$4 basedir=$5 work=$6
shift 6
counts=("$@")
((${#counts[@]})) || counts=(1000 5000 20000)
command -v wixl >/dev/null || { echo "wixl is not installed (Debian package wixl)" >&2; exit 1; }

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
file_rows() { msiinfo export "$1" File | tail -n +4 | grep -c .; }
mb() { awk -v s="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", s / 1048576 }'; }

rows=()
for n in "${counts[@]}"; do
  dir=$work/$n
  rm -rf "$dir"
  mkdir -p "$dir/ours" "$dir/wixl"
  "$java" -cp "$bench_jar" GenerateCorpus "$dir" "$n"
  corpus=$(du -sm "$dir/src" | cut -f1)
  echo "== $n files ($corpus MB)"

  t0=$(now)
  "$java" -Dquenlo.library="$library" -cp "$builder_jar" com.norvo.builder.tool.BuildFromFolder \
    --source "$dir/src" --basedir "$basedir" --out "$dir/ours" --package bench.msi \
    --name "Package Bench" --version 1.0.0 --manufacturer "Quenlo bench" \
    --upgrade-code '{3F1C2B4A-5D6E-4F70-8A9B-0C1D2E3F4A5B}' >"$dir/ours.log" 2>&1 \
    || { tail -5 "$dir/ours.log"; exit 1; }
  ours=$(since "$t0")
  echo "   BuildFromFolder: $ours s"

  t0=$(now)
  (cd "$dir" && wixl -o wixl/bench.msi bench.wxs) >"$dir/wixl.log" 2>&1 || { tail -5 "$dir/wixl.log"; exit 1; }
  theirs=$(since "$t0")
  echo "   wixl:            $theirs s"

  # Both packages must hold every file, or the times compare different work.
  for pkg in "$dir/ours/bench.msi" "$dir/wixl/bench.msi"; do
    got=$(file_rows "$pkg")
    [ "$got" -eq "$n" ] || { echo "$pkg holds $got File rows, not $n" >&2; exit 1; }
  done
  rows+=("$(printf '%6d  %9s  %9s  %7sx  %8s  %8s' "$n" "$ours" "$theirs" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", b / a }')" \
    "$(mb "$dir/ours/bench.msi")" "$(mb "$dir/wixl/bench.msi")")")
  rm -rf "$dir/src"
done

echo
echo " files   ours (s)   wixl (s)  speedup   ours MB   wixl MB"
printf '%s\n' "${rows[@]}"
