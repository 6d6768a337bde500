#!/usr/bin/env bash
# Package builds side by side: BuildFromFolder (libquenlo in a JVM) against wixl building the
# same package from a .wxs, for corpora of small files. Wall time of each whole process,
# JVM start included, the best of RUNS runs (default 3), the two tools taking turns; the corpus
# is written (and so in the page cache) before either runs. The JVM runs with the options that
# scripts/main-job.sh gives it.
#
#   [RUNS=n] package_bench.sh JAVA LIBRARY BUILDER_JAR BENCH_JAR BASEDIR WORKDIR [COUNT...]
#
# COUNT defaults to 1000 5000 20000 5000flat 20000flat; "Nflat" puts N files with long names of
# one shape into a single folder, where every file needs a generated short name (wixl is not
# run on those: they measure how our naming scales).
set -euo pipefail
java=$1 library=$2 builder_jar=$3 bench_jar=$4 basedir=$5 work=$6
shift 6
counts=("$@")
((${#counts[@]})) || counts=(1000 5000 20000 5000flat 20000flat)
runs=${RUNS:-3}
# A short-lived tool: the quick compiler alone leaves both cores to the cabinet's compressors.
jvm_options=(-XX:TieredStopAtLevel=1)
command -v wixl >/dev/null || { echo "wixl is not installed (Debian package wixl)" >&2; exit 1; }

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
file_rows() { msiinfo export "$1" File | tail -n +4 | grep -c .; }
mb() { awk -v s="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", s / 1048576 }'; }

echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
rows=()
for corpus_name in "${counts[@]}"; do
  n=${corpus_name%flat}
  flat=()
  [ "$corpus_name" = "$n" ] || flat=(flat)
  dir=$work/$corpus_name
  rm -rf "$dir"
  mkdir -p "$dir"
  "$java" -cp "$bench_jar" GenerateCorpus "$dir" "$n" "${flat[@]}"
  corpus=$(du -sm "$dir/src" | cut -f1)
  echo "== $n files ($corpus MB)${flat:+ in one folder}"

  ours= theirs=
  for ((run = 1; run <= runs; run++)); do
    rm -rf "$dir/ours" "$dir/wixl"
    mkdir -p "$dir/ours" "$dir/wixl"
    t0=$(now)
    "$java" "${jvm_options[@]}" -Dquenlo.library="$library" -cp "$builder_jar" \
      com.norvo.builder.tool.BuildFromFolder \
      --source "$dir/src" --basedir "$basedir" --out "$dir/ours" --package bench.msi \
      --name "Package Bench" --version 1.0.0 --manufacturer "Quenlo bench" \
      --upgrade-code '{3F1C2B4A-5D6E-4F70-8A9B-0C1D2E3F4A5B}' >"$dir/ours.log" 2>&1 \
      || { tail -5 "$dir/ours.log"; exit 1; }
    t=$(since "$t0")
    ours=$(least "$ours" "$t")
    if ((${#flat[@]})); then
      echo "   run $run: BuildFromFolder $t s"
      continue
    fi
    t0=$(now)
    (cd "$dir" && wixl -o wixl/bench.msi bench.wxs) >"$dir/wixl.log" 2>&1 || { tail -5 "$dir/wixl.log"; exit 1; }
    u=$(since "$t0")
    theirs=$(least "$theirs" "$u")
    echo "   run $run: BuildFromFolder $t s, wixl $u s"
  done

  # Both packages must hold every file, or the times compare different work.
  packages=("$dir/ours/bench.msi")
  ((${#flat[@]})) || packages+=("$dir/wixl/bench.msi")
  for pkg in "${packages[@]}"; do
    got=$(file_rows "$pkg")
    [ "$got" -eq "$n" ] || { echo "$pkg holds $got File rows, not $n" >&2; exit 1; }
  done
  if ((${#flat[@]})); then
    rows+=("$(printf '%10s  %9s  %9s  %8s  %8s  %8s' "$corpus_name" "$ours" - - "$(mb "$dir/ours/bench.msi")" -)")
  else
    rows+=("$(printf '%10s  %9s  %9s  %7sx  %8s  %8s' "$corpus_name" "$ours" "$theirs" \
      "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", b / a }')" \
      "$(mb "$dir/ours/bench.msi")" "$(mb "$dir/wixl/bench.msi")")")
  fi
  rm -rf "$dir/src"
done

echo
echo "wall time, best of $runs runs; load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "     files   ours (s)   wixl (s)   speedup   ours MB   wixl MB"
printf '%s\n' "${rows[@]}"
