#!/usr/bin/env bash
# Sets up the machine, builds the project, builds a sample package through the Java API
# (libquenlo loaded by a real JVM), then lists it with msitools.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build=$root/build
"$root/scripts/build.sh" "$build" -DQUENLO_BENCH=OFF
out="$root/out"
mkdir -p "$out"
package=$out/sample.msi

# The build tree is the base directory: it holds Templates/EmptyInstaller.msi.
java -Dquenlo.library="$build/builder/libquenlo.so" -cp "$build/java/quenlo-builder.jar" \
  com.norvo.builder.tool.MakePackage \
  --basedir "$build" --out "$out" --package sample.msi \
  --name "Quenlo Sample" --manufacturer "Norvo" --version 1.0.0 \
  --folder data --folder logs/archive

echo "== tables of $package"
msiinfo tables "$package"
echo "== summary information"
msiinfo suminfo "$package"
for table in Property Directory Component CreateFolder Feature FeatureComponents Upgrade; do
  echo "== $table"
  msiinfo export "$package" "$table"
done
