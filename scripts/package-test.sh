#!/usr/bin/env bash
# The Debian package from end to end: builds it with CPack, checks its
# desktop entry, metainfo, manual page and icons, installs it with apt,
# traces the namespace test network with the installed program as an
# ordinary user (nobody: no capabilities, no ping socket), with the helper's
# file capability and again with the setuid fallback of its postinst, then
# purges the package and checks that no file of it is left.
#
# Needs root (apt and the namespaces); without root it skips, in CI it fails.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    if [ -n "${CI:-}" ]; then
        echo "package test: CI must run it as root" >&2
        exit 1
    fi
    echo "package test skipped: installing a package and building namespaces need root"
    exit 0
fi

# One package test at a time on a machine: each installs and removes the one
# package.
mkdir -p /run/lock
exec 9>/run/lock/hopskein-package-test.lock
flock -w 900 9

build=build/release
helper=/usr/lib/hopskein/hopskein-echo
id=org.hopskein.Hopskein
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
export DEBIAN_FRONTEND=noninteractive

step() { echo "== package test: $*"; }
fail() {
    echo "package test FAILED: $*" >&2
    exit 1
}

installed() { dpkg-query -W -f='${Status}' hopskein 2>/dev/null | grep -q 'ok installed'; }

stage=$(mktemp -d /tmp/hopskein-package.XXXXXX)
cleanup() {
    rm -rf "$stage"
    if installed; then
        "${apt[@]}" purge hopskein >/dev/null || true
    fi
}
trap cleanup EXIT

step "building the package"
cmake --preset release >/dev/null
cmake --build --preset release
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(find "$PWD/$build/package" -maxdepth 1 -name "hopskein_*_$(dpkg --print-architecture).deb")
[ -f "$deb" ] || fail "cpack made no package"
dpkg-deb -f "$deb" Package Version Depends

step "checking its desktop files"
dpkg-deb -x "$deb" "$stage/root"
desktop-file-validate "$stage/root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$stage/root/usr/share/metainfo/$id.metainfo.xml"
man_warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$stage/root/usr/share/man/man1/hopskein.1.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "the manual page: $man_warnings"
for size in 16 22 24 32 48 64 128 256; do
    png=$stage/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    file "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "no ${size}x${size} icon: $(file "$png")"
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "dpkg-shlibdeps gave no Qt dependency"

step "installing it with apt"
if installed; then
    echo "hopskein is installed already; purging it first"
    "${apt[@]}" purge hopskein
fi
"${apt[@]}" install "$deb"
getcap "$helper" | grep -q 'cap_net_raw=ep' || fail "the helper has no cap_net_raw+ep: $(getcap "$helper")"
[ ! -u "$helper" ] || fail "the helper is setuid although setcap worked"

step "tracing as nobody with the helper's file capability"
"$build/bin/netlab_exec" packaging/test/trace-as-user.sh

step "tracing as nobody with the setuid fallback (setcap failing as without capabilities)"
mkdir "$stage/nocaps"
printf '#!/bin/sh\necho "Failed to set capabilities on file: Operation not supported" >&2\nexit 1\n' \
    >"$stage/nocaps/setcap"
chmod 755 "$stage/nocaps/setcap"
setcap -r "$helper"
PATH="$stage/nocaps:$PATH" /var/lib/dpkg/info/hopskein.postinst configure
[ -u "$helper" ] && [ "$(stat -c %U "$helper")" = root ] || fail "the fallback made the helper no setuid root file"
[ -z "$(getcap "$helper")" ] || fail "the fallback left a capability"
"$build/bin/netlab_exec" packaging/test/trace-as-user.sh
/var/lib/dpkg/info/hopskein.postinst configure
[ ! -u "$helper" ] && getcap "$helper" | grep -q 'cap_net_raw=ep' ||
    fail "configuring again with setcap did not replace setuid with the capability"

step "purging it"
dpkg-query -L hopskein >"$stage/files"
"${apt[@]}" purge hopskein
installed && fail "hopskein is still installed"
left=()
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A folder may stay when another package owns it too.
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done <"$stage/files"
left+=($(find /var/lib/dpkg/info -name 'hopskein.*'))
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
step "passed"
