#!/usr/bin/env bash
# The export tables of quenlo.dll and tavrin.dll, exactly: every name a Java VM on
# 32-bit Windows or Windows Installer looks up, and nothing else.
# Usage: check_export_tables.sh OBJDUMP QUENLO_DLL TAVRIN_DLL
set -euo pipefail
objdump=$1 quenlo=$2 tavrin=$3
command -v "$objdump" >/dev/null || { echo "FAIL: no $objdump (the mingw-w64 binutils)"; exit 1; }

# The names in the export table's name pointer table, one a line, sorted.
exported() {
  local dump
  dump=$("$objdump" -p "$1") || { echo "FAIL: $objdump cannot read $1"; return 1; }
  printf '%s\n' "$dump" | awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
                               on && /^\t\[ *[0-9]+\] / {print $NF; next}
                               {on = 0}' | LC_ALL=C sort
}

# "_" + the JNI name + "@" + 4 bytes per argument, the JNIEnv and the receiver included.
quenlo_natives=(
  addFeatureComponent:2 addDirectory:3 addProperty:2 setSummaryInfo:7 addFile:5 addJavaAction:4 init:3
  flush:0 terminate:0 setImitMode:1 addMergeModuleFull:4 addMergeModule:3 addFeature:8 addComponent:5
  addCreateFolder:2 addUpgrade:7 addShortcut:6
)
expected_quenlo=$(for n in "${quenlo_natives[@]}"; do
  printf '_Java_com_norvo_builder_controller_Quenlo_%s@%d\n' "${n%%:*}" $(((${n##*:} + 2) * 4))
done | LC_ALL=C sort)
# The dispatcher's natives: a long is 8 bytes, a reference 4.
expected_tavrin=$(printf '%s\n' RunLaunchers \
  _Java_com_norvo_ca_Tavrin_init@24 _Java_com_norvo_ca_Tavrin_fillActions@12 \
  _Java_com_norvo_ca_Tavrin_extractJar@12 _Java_com_norvo_ca_Tavrin__1getProperty@12 \
  _Java_com_norvo_ca_Tavrin__1setProperty@16 _Java_com_norvo_ca_Tavrin__1getPath@12 | LC_ALL=C sort)

status=0
check() {
  local dll=$1 expected=$2 count=$3 actual
  actual=$(exported "$dll") || { echo "$actual"; status=1; return; }
  if [ "$(printf '%s\n' "$expected" | wc -l)" -ne "$count" ]; then
    echo "FAIL: the expected list for $dll is not $count names"; status=1
  fi
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: export table of $dll differs (< expected, > actual):"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
    status=1
  fi
}
check "$quenlo" "$expected_quenlo" 17
check "$tavrin" "$expected_tavrin" 7
[ "$status" -eq 0 ] && echo "export tables of quenlo.dll and tavrin.dll as expected"
exit "$status"
