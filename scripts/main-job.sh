#!/usr/bin/env bash
# Sets up the machine, builds the project, then builds an installable package from the sample
# application in examples/app with the command-line tool (libquenlo loaded by a real JVM), and
# shows what the package holds: its tables and rows as msitools read them, and its files as
# msiextract unpacks them into out/extracted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
# QUENLO_BUILD_DIR and QUENLO_OUT_DIR move the build tree and the output elsewhere.
build=${QUENLO_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" "$build" -DQUENLO_BENCH=ON
out=${QUENLO_OUT_DIR:-$root/out}
package=$out/QuenloSample-1.0.0.msi
mkdir -p "$out"

# The build tree is the base directory: it holds Templates/EmptyInstaller.msi. The natives'
# trace lines go to build.log. The tool runs briefly: the JVM's quick compiler alone does.
echo "== building $package from examples/app"
java -XX:TieredStopAtLevel=1 -Dquenlo.library="$build/builder/libquenlo.so" -cp "$build/java/quenlo-builder.jar" \
  com.norvo.builder.tool.BuildFromFolder \
  --source "$root/examples/app" --basedir "$build" --out "$out" --package "$(basename "$package")" \
  --name "Quenlo Sample" --manufacturer "Norvo" --version 1.0.0 \
  --shortcut README.txt --shortcut-name "Quenlo Sample Readme" >"$out/build.log"
tail -n 1 "$out/build.log"

echo "== tables"
msiinfo tables "$package"
echo "== summary information"
msiinfo suminfo "$package"
for table in Property Upgrade Directory Component File Media Shortcut; do
  echo "== $table"
  msiinfo export "$package" "$table"
done

echo "== files unpacked by msiextract into $out/extracted"
rm -rf "$out/extracted"
msiextract -C "$out/extracted" "$package" >/dev/null
(cd "$out/extracted" && find . -type f -printf '%10s  %P\n' | sort -k2)
if diff -r "$root/examples/app" "$out/extracted/Program Files/Quenlo Sample" >/dev/null; then
  echo "== the unpacked files equal examples/app byte for byte"
else
  echo "== the unpacked files differ from examples/app" >&2
  exit 1
fi
