#!/usr/bin/env bash
# The Debian package, in two steps.
#   check_package.sh build  builds it with CPack and checks its name, fields, contents, and that
#                           every library its programs link comes from a package it depends on.
#   check_package.sh dpkg   (root) installs it with dpkg -i, runs vorlane-cli from /usr/bin, and
#                           removes it with dpkg -r, leaving the machine as it was.
set -euo pipefail
source "$(dirname "$0")/install_layout.sh"

if [[ $VORLANE_SANITIZED == 1 ]]; then
    skip "a sanitizer build is never shipped, so it is not packaged; make test (debug) and make package (release) build the package"
fi

# The package names of a Depends field, without versions; each of a|b counts.
depends_names() {
    tr ',|' '\n' | sed 's/(.*)//; s/^ *//; s/ *$//; s/:any$//' | sed '/^$/d' | LC_ALL=C sort -u
}

# The package that holds the library `soname` as `binary` loads it; nothing when none does.
library_package() {
    local soname=$1 binary=$2 path candidate variant
    # ldd names most libraries "soname => path", but the dynamic loader by its path alone.
    path=$(ldd "$binary" | awk -v lib="$soname" '
        $1 == lib && $3 ~ /^\// { print $3 }
        $1 ~ /^\// && substr($1, length($1) - length(lib)) == "/" lib { print $1 }')
    [[ -n $path ]] || return 0
    for candidate in "$path" "$(realpath "$path")"; do
        # With merged /usr, dpkg knows a library under one of its two spellings only.
        for variant in "$candidate" "${candidate#/usr}" "/usr$candidate"; do
            if dpkg -S "$variant" 2>/dev/null | head -n 1 | cut -d: -f1; then
                return 0
            fi
        done
    done
}

check_build() {
    local out=$VORLANE_PACKAGE_DIR log
    rm -rf "$out"
    mkdir -p "$out"
    if ! log=$(cpack -G DEB --config "$VORLANE_BUILD_DIR/CPackConfig.cmake" -B "$out" 2>&1); then
        echo "$log" >&2
        echo "FAIL: cpack could not build the package" >&2
        exit 1
    fi
    rm -rf "$out/_CPack_Packages"

    local debs=("$out"/*.deb) arch
    arch=$(dpkg --print-architecture)
    if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
        fail "cpack made ${#debs[@]} packages instead of one: ${debs[*]}"
        finish
    fi
    local deb=${debs[0]}
    [[ $(basename "$deb") == "vorlane_${VORLANE_VERSION}_$arch.deb" ]] ||
        fail "the package is named $(basename "$deb"), expected vorlane_${VORLANE_VERSION}_$arch.deb"

    local field expected actual
    for field in Package=vorlane "Version=$VORLANE_VERSION" "Architecture=$arch" \
        "Maintainer=Tessaly <support@tessaly.example>"; do
        expected=${field#*=}
        actual=$(dpkg-deb -f "$deb" "${field%%=*}")
        [[ $actual == "$expected" ]] || fail "the package's ${field%%=*} is '$actual', expected '$expected'"
    done

    local listing
    listing=$(dpkg-deb -c "$deb")
    expect_same_files "the package" "$(expected_files | sed 's|^|usr/|')" \
        "$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | LC_ALL=C sort)"
    local owners
    owners=$(awk '$2 != "root/root" { print $6 " " $2 }' <<<"$listing")
    [[ -z $owners ]] || fail "files in the package not owned by root:"$'\n'"$owners"

    # Every library a program links must come from a package the package depends on.
    local depends program soname package
    depends=$(dpkg-deb -f "$deb" Depends | depends_names)
    unpacked=$(mktemp -d)  # global: the EXIT trap runs after this function's locals are gone
    trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb -x "$deb" "$unpacked"
    for program in "$unpacked"/usr/bin/*; do
        for soname in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
            package=$(library_package "$soname" "$program")
            if [[ -z $package ]]; then
                fail "$(basename "$program") links $soname, which no installed package provides"
            elif ! grep -qx -- "$package" <<<"$depends"; then
                fail "$(basename "$program") links $soname from $package, which the package does not depend on (Depends: $(dpkg-deb -f "$deb" Depends))"
            fi
        done
    done

    # Stripping must keep the file version that the About box reads back.
    if [[ $VORLANE_WITH_WINDOW == 1 ]]; then
        readelf -n "$unpacked/usr/bin/vorlane" | grep -qE '^ +Vorlane +0x0*8' ||
            fail "the packaged vorlane lost its file version note"
    fi
    finish
}

# dpkg refuses to run while apt or another dpkg holds its lock; wait for it rather than fail.
run_dpkg() {
    local output
    for _ in $(seq 60); do
        if output=$(DEBIAN_FRONTEND=noninteractive dpkg "$@" 2>&1); then
            return 0
        fi
        grep -qi 'lock' <<<"$output" || break
        sleep 5
    done
    echo "$output" >&2
    return 1
}

package_status() {
    dpkg-query -W -f='${db:Status-Status}' vorlane 2>/dev/null || true
}

installed_files() {
    dpkg -L vorlane 2>/dev/null | while read -r path; do
        [[ -d $path ]] || echo "${path#/}"
    done | LC_ALL=C sort
}

remove_if_installed() {
    local status
    status=$(package_status)
    if [[ -n $status && $status != not-installed ]]; then
        run_dpkg --purge vorlane || echo "could not remove the vorlane package; run: dpkg --purge vorlane" >&2
    fi
}

check_dpkg() {
    [[ $(id -u) -eq 0 ]] ||
        skip "dpkg -i needs root; run as root (CI does) to install the package, run it and remove it"
    local debs=("$VORLANE_PACKAGE_DIR"/vorlane_*.deb)
    if [[ ! -f ${debs[0]} ]]; then
        echo "FAIL: no package in $VORLANE_PACKAGE_DIR; install_package_build makes it" >&2
        exit 1
    fi
    local deb=${debs[0]}

    # One install at a time on this machine, whichever build folder the test runs from.
    exec 9>/tmp/vorlane-package-test.lock
    flock -w 900 9 || skip "another run of this test held its lock for 15 minutes"

    local status expected path
    status=$(package_status)
    [[ -z $status || $status == not-installed ]] ||
        skip "a vorlane package is on this machine already ($status); the test leaves it alone"
    expected=$(expected_files | sed 's|^|usr/|')
    for path in $expected; do
        [[ ! -e /$path && ! -L /$path ]] || skip "/$path exists already; the test leaves it alone"
    done

    trap remove_if_installed EXIT
    if ! run_dpkg -i "$deb"; then
        fail "dpkg -i $deb failed"
        finish
    fi
    status=$(package_status)
    [[ $status == installed ]] || fail "after dpkg -i the package is '$status', not installed"
    expect_same_files "the installed package" "$expected" "$(installed_files)"
    expect_version_output /usr/bin/vorlane-cli
    if [[ $VORLANE_WITH_WINDOW == 1 ]]; then
        local unresolved
        unresolved=$(ldd /usr/bin/vorlane | grep 'not found' || true)
        [[ -z $unresolved ]] || fail "the installed vorlane misses libraries:"$'\n'"$unresolved"
    fi

    if ! run_dpkg -r vorlane; then
        fail "dpkg -r vorlane failed"
        finish
    fi
    status=$(package_status)
    [[ -z $status || $status == not-installed ]] || fail "after dpkg -r the package is '$status'"
    for path in $expected; do
        [[ ! -e /$path ]] || fail "/$path is still there after dpkg -r"
    done
    finish
}

case ${1:-} in
    build) check_build ;;
    dpkg) check_dpkg ;;
    *)
        echo "usage: $0 build|dpkg" >&2
        exit 2
        ;;
esac
