#!/usr/bin/env bash
# Proves that packages grown from the template install, upgrade and uninstall with a
# standard Windows Installer engine (Wine's msiexec), without our builder: msibuild adds
# the rows a builder call writes, gcab makes the cabinet.
#
#   wine_install_check.sh TEMPLATE.msi WINE_SH WORKDIR
#
# A missing wine or tool fails the check (exit 77, a skip, only with QUENLO_ALLOW_SKIP=1).
set -euo pipefail

template=$1
wine_sh=$2
work=$3

# shellcheck source=../../scripts/wine.sh
source "$wine_sh"
# shellcheck source=../support/missing_tool.sh
source "$(dirname "$0")/../support/missing_tool.sh"
for tool in msibuild gcab msiinfo; do
  command -v "$tool" >/dev/null || missing_tool "$tool is not installed"
done
[ -f "$template" ] || { echo "FAIL: no template at $template"; exit 1; }
# shellcheck source=../support/wine_check_common.sh
source "$(dirname "$0")/../support/wine_check_common.sh"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

sql() { # sql PACKAGE QUERY...
  local pkg=$1; shift
  local q args=()
  for q in "$@"; do args+=(-q "$q"); done
  msibuild "$pkg" "${args[@]}"
}

# Summary information as setSummaryInfo writes it.
summary() { # summary PACKAGE TITLE PACKAGE_CODE
  local pkg=$1 title=$2 code=$3 idt=$work/summary.idt
  printf 'PropertyId\tValue\ni2\tl255\n_SummaryInformation\tPropertyId\n' >"$idt"
  printf '2\t%s\n3\t%s\n4\t%s\n5\t%s\n6\t%s\n7\t%s\n9\t%s\n14\t110\n15\t2\n19\t2\n' \
    "$title" "Template check" "Quenlo tests" "Installer;Check" "Built from EmptyInstaller.msi" \
    "Intel;1033" "$code" >>"$idt"
  msibuild "$pkg" -i "$idt"
}

# The rows of a minimal product: a folder under Program Files, kept by one component with a
# CreateFolder row, one feature, and the product properties the caller always sets.
base_package() { # base_package PACKAGE PRODUCT_CODE VERSION UPGRADE_CODE PACKAGE_CODE
  local pkg=$1 product=$2 version=$3 upgrade=$4 code=$5
  cp "$template" "$pkg"
  chmod u+w "$pkg"
  sql "$pkg" \
    "INSERT INTO \`Directory\` (\`Directory\`, \`DefaultDir\`) VALUES ('TARGETDIR', 'SourceDir')" \
    "INSERT INTO \`Directory\` (\`Directory\`, \`Directory_Parent\`, \`DefaultDir\`) VALUES ('ProgramFilesFolder', 'TARGETDIR', '.')" \
    "INSERT INTO \`Directory\` (\`Directory\`, \`Directory_Parent\`, \`DefaultDir\`) VALUES ('APPDIR', 'ProgramFilesFolder', 'QNTPLCHK|Quenlo Template Check')" \
    "INSERT INTO \`Component\` (\`Component\`, \`ComponentId\`, \`Directory_\`, \`Attributes\`) VALUES ('AppFolder', '{8E0C7B7B-6A57-4C38-9D0E-2B1F3F5A6C01}', 'APPDIR', 0)" \
    "INSERT INTO \`CreateFolder\` (\`Directory_\`, \`Component_\`) VALUES ('APPDIR', 'AppFolder')" \
    "INSERT INTO \`Feature\` (\`Feature\`, \`Title\`, \`Description\`, \`Display\`, \`Level\`, \`Directory_\`, \`Attributes\`) VALUES ('Main', 'Main', 'Everything', 1, 1, 'APPDIR', 0)" \
    "INSERT INTO \`FeatureComponents\` (\`Feature_\`, \`Component_\`) VALUES ('Main', 'AppFolder')" \
    "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('ProductCode', '$product')" \
    "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('ProductName', 'Quenlo Template Check')" \
    "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('ProductVersion', '$version')" \
    "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('Manufacturer', 'Quenlo tests')" \
    "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('ProductLanguage', '1033')" \
    "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('UpgradeCode', '$upgrade')"
  summary "$pkg" "Quenlo Template Check $version" "$code"
}

# On top of the base: one payload file in an embedded MSZIP cabinet, named in the cabinet by
# its File key, and a shortcut to it in the Start menu, as addFile, flush and addShortcut
# write them.
add_payload() { # add_payload PACKAGE
  local pkg=$1 src=$work/payload
  rm -rf "$src"; mkdir -p "$src"
  printf 'installed by the template check\r\n' >"$src/ReadmeFile"
  local size
  size=$(stat -c %s "$src/ReadmeFile")
  (cd "$src" && gcab -c -z -n "$work/media.cab" ReadmeFile)
  sql "$pkg" \
    "INSERT INTO \`Directory\` (\`Directory\`, \`Directory_Parent\`, \`DefaultDir\`) VALUES ('ProgramMenuFolder', 'TARGETDIR', '.')" \
    "INSERT INTO \`Component\` (\`Component\`, \`ComponentId\`, \`Directory_\`, \`Attributes\`, \`KeyPath\`) VALUES ('Readme', '{3C8E51A0-1B0F-4E0D-8E57-0A7F2D0B9E12}', 'APPDIR', 0, 'ReadmeFile')" \
    "INSERT INTO \`FeatureComponents\` (\`Feature_\`, \`Component_\`) VALUES ('Main', 'Readme')" \
    "INSERT INTO \`File\` (\`File\`, \`Component_\`, \`FileName\`, \`FileSize\`, \`Sequence\`) VALUES ('ReadmeFile', 'Readme', 'READ~1.TXT|Read me first.txt', $size, 1)" \
    "INSERT INTO \`Media\` (\`DiskId\`, \`LastSequence\`, \`Cabinet\`) VALUES (1, 1, '#media.cab')" \
    "INSERT INTO \`Shortcut\` (\`Shortcut\`, \`Directory_\`, \`Name\`, \`Component_\`, \`Target\`) VALUES ('ReadmeLink', 'ProgramMenuFolder', 'READ~1|Read me first', 'Readme', '[#ReadmeFile]')"
  msibuild "$pkg" -a media.cab "$work/media.cab"
}

# An upgrade row as addUpgrade writes it: the older versions of the same upgrade code.
add_upgrade() { # add_upgrade PACKAGE UPGRADE_CODE MIN MAX
  local pkg=$1 upgrade=$2 min=$3 max=$4
  # 256: VersionMin inclusive; VersionMax stays exclusive.
  sql "$pkg" \
    "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMin\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`) VALUES ('$upgrade', '$min', '$max', 256, 'OLDERFOUND')" \
    "INSERT INTO \`Property\` (\`Property\`, \`Value\`) VALUES ('SecureCustomProperties', 'OLDERFOUND')"
}

upgrade_code='{5D2B8C11-7E4A-4F6B-A3C9-0E6D1F2A4B77}'
folder_product='{A1E6C2D4-3B5F-4A7E-9C8D-1F2E3D4C5B6A}'
v1_product='{B2F7D3E5-4C6A-4B8F-8D9E-2A3F4E5D6C7B}'
v2_product='{C3A8E4F6-5D7B-4C9A-9EAF-3B4A5F6E7D8C}'

t0=$(now)
wine_prefix "$prefix" || fail "cannot create a wine prefix"
echo "prefix created in $(elapsed "$t0") s"

appdir=$(wine_unix_path "$prefix" 'C:\Program Files\Quenlo Template Check')
[ -n "$appdir" ] || fail "winepath cannot map C:\\Program Files"
drive_c=$(wine_unix_path "$prefix" 'C:\')

# 1. Folder only.
pkg=$work/folder.msi
base_package "$pkg" "$folder_product" 1.0.0 "$upgrade_code" '{0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9}'
t0=$(now)
msiexec_logged "$work/folder-install.log" /i "$(winpath "$pkg")"
[ -d "$appdir" ] || fail "install did not create $appdir"
registered "$folder_product" || fail "install did not register $folder_product"
msiexec_logged "$work/folder-uninstall.log" /x "$(winpath "$pkg")"
[ ! -e "$appdir" ] || fail "uninstall left $appdir"
! registered "$folder_product" || fail "uninstall left the registration of $folder_product"
echo "folder package: install + uninstall in $(elapsed "$t0") s"

# 2. A file from the embedded cabinet, and a shortcut.
v1=$work/file-v1.msi
base_package "$v1" "$v1_product" 1.0.0 "$upgrade_code" '{1C2D3E4F-5061-4728-93A4-B5C6D7E8F90A}'
add_payload "$v1"
t0=$(now)
msiexec_logged "$work/v1-install.log" /i "$(winpath "$v1")"
installed="$appdir/Read me first.txt"
[ -f "$installed" ] || fail "install did not create $installed"
cmp -s "$installed" "$work/payload/ReadmeFile" || fail "$installed differs from the packed file"
link=$(find "$drive_c" -name 'Read me first.lnk' -print -quit)
[ -n "$link" ] || fail "install did not create the shortcut 'Read me first.lnk'"
registered "$v1_product" || fail "install did not register $v1_product"
echo "file package: install in $(elapsed "$t0") s"

# 3. A newer version with an Upgrade row replaces the first one.
v2=$work/file-v2.msi
base_package "$v2" "$v2_product" 1.1.0 "$upgrade_code" '{2D3E4F50-6172-4839-A4B5-C6D7E8F90A1B}'
add_payload "$v2"
add_upgrade "$v2" "$upgrade_code" 1.0.0 1.1.0
t0=$(now)
msiexec_logged "$work/v2-install.log" /i "$(winpath "$v2")"
registered "$v2_product" || fail "upgrade did not register $v2_product"
! registered "$v1_product" || fail "upgrade did not remove the older product $v1_product"
[ -f "$installed" ] || fail "upgrade lost $installed"
echo "file package: upgrade in $(elapsed "$t0") s"

# 4. Removing it takes file, shortcut, folder and registration away.
t0=$(now)
msiexec_logged "$work/v2-uninstall.log" /x "$(winpath "$v2")"
[ ! -e "$installed" ] || fail "uninstall left $installed"
[ ! -e "$link" ] || fail "uninstall left $link"
[ ! -e "$appdir" ] || fail "uninstall left $appdir"
! registered "$v2_product" || fail "uninstall left the registration of $v2_product"
echo "file package: uninstall in $(elapsed "$t0") s"

# The prefix is large (~600 MB); the logs and packages stay for inspection.
rm -rf "$prefix"
echo "PASS: packages from the template install, upgrade and uninstall with wine msiexec"
