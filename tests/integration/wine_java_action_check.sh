#!/usr/bin/env bash
# A package built on Linux with the Windows base folder carries the Windows tavrin.dll:
# Wine's msiexec installs it, loads tavrin.dll from the Binary table and calls RunLaunchers.
# The prefix has no Java runtime registered, so the dispatcher reports that in jcainstall.log,
# removes what it extracted, and the installation still succeeds; uninstall removes it all.
#
#   wine_java_action_check.sh JAVA LIBRARY CLASSPATH WINDOWS_BASEDIR ACTION_JAR WINE_SH WORKDIR
#
# CLASSPATH holds the builder and the sample program BuildHelloPackage.
set -euo pipefail
java=$1 library=$2 classpath=$3 basedir=$4 action_jar=$5 wine_sh=$6 work=$7

# shellcheck source=../../scripts/wine.sh
source "$wine_sh"
# shellcheck source=../support/wine_check_common.sh
source "$(dirname "$0")/../support/wine_check_common.sh"

for f in tavrin.dll tavrin.jar EmptyInstaller.msi; do
  [ -f "$basedir/Templates/$f" ] || fail "the Windows base folder has no Templates/$f"
done
# The package must carry the Windows library, not the Linux one.
head -c 2 "$basedir/Templates/tavrin.dll" | grep -q '^MZ' || fail "Templates/tavrin.dll is not a Windows DLL"

"$java" -Dquenlo.library="$library" -cp "$classpath" com.norvo.examples.ca.BuildHelloPackage \
  "$basedir" "$work" "$action_jar" >"$work/build.out" || { cat "$work/build.out"; fail "the build failed"; }
msiextract -l "$work/hello.msi" >/dev/null || fail "msiextract cannot read the package"

wine_prefix "$prefix" || fail "cannot create a wine prefix"
msiexec_logged "$work/install.log" /i "$(winpath "$work/hello.msi")"

appdir=$(wine_unix_path "$prefix" 'C:\Program Files\Hello')
[ -d "$appdir" ] || fail "the installation did not create $appdir"
log=$appdir/jcainstall.log
[ -f "$log" ] || fail "RunLaunchers wrote no jcainstall.log into $appdir"

wintemp=$(wine_run "$prefix" cmd /c echo '%TEMP%' | tr -d '\r')
[ -n "$wintemp" ] || fail "cannot tell the prefix's temporary folder"
printf '%s\r\n' "Log started" \
  "extract jorvet jar to $wintemp\\jorvet.jar" \
  "extract tavrin DLL to $wintemp\\tavrin.dll" \
  "Could not load the JVM dll" \
  "delete database" \
  "Java action dispatcher finished" \
  "Log stopped" >"$work/expected.log"
if ! cmp -s "$work/expected.log" "$log"; then
  echo "jcainstall.log differs from what was expected:"
  diff <(tr -d '\r' <"$work/expected.log") <(tr -d '\r' <"$log") || true
  fail "unexpected jcainstall.log"
fi
echo "jcainstall.log:"; tr -d '\r' <"$log"

unixtemp=$(wine_unix_path "$prefix" "$wintemp")
for f in jorvet.jar tavrin.dll; do
  [ ! -e "$unixtemp/$f" ] || fail "the extracted $f was left in $unixtemp"
done
[ ! -e "$appdir/hello-from-java.txt" ] || fail "an action ran without a Java runtime"

msiexec_logged "$work/uninstall.log" /x "$(winpath "$work/hello.msi")"
[ ! -e "$appdir/hello-from-java.txt" ] || fail "uninstall left files"
echo "PASS: the Windows tavrin.dll ran under Wine's msiexec"
