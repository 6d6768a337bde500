#!/usr/bin/env bash
# Packages built through the Java API install, upgrade and uninstall with a standard Windows
# Installer engine (Wine's msiexec): MakePackage describes a folder tree, a component that
# creates the folders, a feature, the product properties, an upgrade row and the summary
# information.
#
#   wine_builder_check.sh JAVA LIBRARY BUILDER_JAR BASEDIR WINE_SH WORKDIR
#
# Without a 32-bit wine the check fails (exit 77, a skip, only with QUENLO_ALLOW_SKIP=1).
set -euo pipefail
java=$1 library=$2 jar=$3 basedir=$4 wine_sh=$5 work=$6

# shellcheck source=../../scripts/wine.sh
source "$wine_sh"
# shellcheck source=../support/wine_check_common.sh
source "$(dirname "$0")/../support/wine_check_common.sh"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

product='Quenlo Builder Check'
upgrade_code='{7B1D3E5F-2A4C-4E6B-8D0F-1A3C5E7B9D2F}'
v1_product='{8C2E4F60-3B5D-4F7C-9E1A-2B4D6F8A0C3E}'
v2_product='{9D3F5071-4C6E-408D-AF2B-3C5E7A9B1D4F}'

make_package() { # make_package FILE VERSION PRODUCT_CODE
  "$java" -Dquenlo.library="$library" -cp "$jar" com.norvo.builder.tool.MakePackage \
    --basedir "$basedir" --out "$work" --package "$1" --name "$product" \
    --manufacturer 'Quenlo tests' --version "$2" --product-code "$3" --upgrade-code "$upgrade_code" \
    --folder data/logs --folder 'Empty Folder' >"$work/$1.out"
}

make_package v1.msi 1.0.0 "$v1_product"
make_package v2.msi 1.1.0 "$v2_product"

t0=$(now)
wine_prefix "$prefix" || fail "cannot create a wine prefix"
echo "prefix created in $(elapsed "$t0") s"
appdir=$(wine_unix_path "$prefix" "C:\\Program Files\\$product")
[ -n "$appdir" ] || fail "winepath cannot map C:\\Program Files"
folders=("$appdir" "$appdir/data" "$appdir/data/logs" "$appdir/Empty Folder")

t0=$(now)
msiexec_logged "$work/v1-install.log" /i "$(winpath "$work/v1.msi")"
for f in "${folders[@]}"; do [ -d "$f" ] || fail "install did not create $f"; done
registered "$v1_product" || fail "install did not register $v1_product"
echo "version 1: install in $(elapsed "$t0") s"

t0=$(now)
msiexec_logged "$work/v2-install.log" /i "$(winpath "$work/v2.msi")"
registered "$v2_product" || fail "upgrade did not register $v2_product"
! registered "$v1_product" || fail "upgrade did not remove the older product $v1_product"
for f in "${folders[@]}"; do [ -d "$f" ] || fail "upgrade lost $f"; done
echo "version 2: upgrade in $(elapsed "$t0") s"

t0=$(now)
msiexec_logged "$work/v2-uninstall.log" /x "$(winpath "$work/v2.msi")"
[ ! -e "$appdir" ] || fail "uninstall left $appdir"
! registered "$v2_product" || fail "uninstall left the registration of $v2_product"
echo "version 2: uninstall in $(elapsed "$t0") s"

# The prefix is large; the packages and logs stay for inspection.
rm -rf "$prefix"
echo "PASS: packages built through the Java API install, upgrade and uninstall with wine msiexec"
