#!/usr/bin/env bash
# A package with a merged module installs and uninstalls with a standard Windows Installer
# engine (Wine's msiexec): the module's files land under the redirected folder byte for byte,
# its custom actions run, and removal takes everything away.
#
#   wine_merge_check.sh JAVA LIBRARY CLASSPATH BASEDIR MODULES WINE_SH WORKDIR
#
# Without a 32-bit wine the check fails (exit 77, a skip, only with QUENLO_ALLOW_SKIP=1).
set -euo pipefail
java=$1 library=$2 classpath=$3 basedir=$4 modules=$5 wine_sh=$6 work=$7

# shellcheck source=../../scripts/wine.sh
source "$wine_sh"
# shellcheck source=../support/wine_check_common.sh
source "$(dirname "$0")/../support/wine_check_common.sh"

"$java" -Dquenlo.library="$library" -cp "$classpath" com.norvo.builder.merge.it.MergeSuite \
  wine "$basedir" "$modules" "$work" >"$work/build.out" || { cat "$work/build.out"; fail "building the package"; }
pkg=$work/wine/merged.msi
product='{2E4A6C8E-0B2D-4F6A-8C1E-3A5C7E9B1D3F}'

wine_prefix "$prefix" || fail "cannot create a wine prefix"
appdir=$(wine_unix_path "$prefix" "C:\\Program Files\\QuenloMergeCheck")
[ -n "$appdir" ] || fail "winepath cannot map C:\\Program Files"

msiexec_logged "$work/install.log" /i "$(winpath "$pkg")"
registered "$product" || fail "install did not register $product"
check_file() { # check_file RELATIVE EXPECTED-CONTENT
  [ -f "$appdir/$1" ] || fail "install did not create $appdir/$1"
  cmp -s "$appdir/$1" <(printf '%s' "$2") || fail "$appdir/$1 differs from the module's file"
}
check_file a.txt $'first payload file\n'
check_file Widgets/widget.txt $'widget core\n'
check_file Widgets/docs/readme.txt $'Read me first.\n'
check_file Widgets/docs/deep/data.txt "$(printf '0123456789abcdef%.0s' $(seq 2600))"
check_file Widgets/docs/deep/empty.txt ''
# The module's actions ran where it placed them: the one after CostFinalize set its property.
iconv -f UTF-16 -t UTF-8 "$work/install.log" 2>/dev/null | grep -q "WIDGETS_FLAG" ||
  grep -aq "WIDGETS_FLAG" "$work/install.log" || fail "the module's action SetWidgetsFlag did not run"

msiexec_logged "$work/uninstall.log" /x "$(winpath "$pkg")"
[ ! -e "$appdir" ] || fail "uninstall left $appdir"
! registered "$product" || fail "uninstall left the registration of $product"

rm -rf "$prefix"
echo "PASS: a package with a merged module installs and uninstalls with wine msiexec"
