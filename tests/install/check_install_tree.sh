#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a user's machine would get: exactly
# the expected files, programs that run, icons of the sizes their folders name, a desktop entry and
# metainfo that the desktop's own validators accept and that name each other, and man pages that
# render cleanly and describe every option of vorlane-cli --help.
set -euo pipefail
source "$(dirname "$0")/install_layout.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
if ! log=$(DESTDIR="$stage" cmake --install "$VORLANE_BUILD_DIR" --prefix /usr 2>&1); then
    echo "$log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi
root=$stage/usr

expect_same_files "the installed tree" "$(expected_files)" \
    "$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"

for program in "$root"/bin/*; do
    [[ -x $program ]] || fail "$program is not executable"
done
[[ -x $root/bin/vorlane-cli ]] && expect_version_output "$root/bin/vorlane-cli"

# Width and height from a PNG's IHDR chunk, or nothing when the file is not a PNG.
png_size() {
    [[ $(od -An -tx1 -N16 "$1" | tr -d ' \n') == 89504e470d0a1a0a0000000d49484452 ]] || return 0
    od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 "x" \
                                              $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

check_icons() {
    local icons=$root/share/icons/hicolor size png svg=$root/share/icons/hicolor/scalable/apps/$app_id.svg
    for size in "${icon_sizes[@]}"; do
        png=$icons/${size}x$size/apps/$app_id.png
        [[ -f $png ]] || continue
        local found
        found=$(png_size "$png")
        [[ $found == "${size}x$size" ]] || fail "$png is ${found:-not a PNG}, its folder says ${size}x$size"
    done
    if [[ -f $svg ]]; then
        [[ $(xmllint --xpath 'local-name(/*)' "$svg" 2>&1) == svg ]] || fail "$svg is not an SVG drawing"
    fi
}

# The entry launches an installed program and shows the installed icon.
check_desktop_entry() {
    local entry=$root/share/applications/$app_id.desktop output
    [[ -f $entry ]] || return 0
    output=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $entry:"$'\n'"$output"
    [[ -z $output ]] || fail "desktop-file-validate warns about $entry:"$'\n'"$output"

    local exec icon name
    exec=$(sed -n 's/^Exec=//p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    name=$(sed -n 's/^Name=//p' "$entry")
    [[ $name == Vorlane ]] || fail "the desktop entry's Name is '$name'"
    [[ -x $root/bin/${exec%% *} ]] || fail "the desktop entry runs '$exec', which is not installed in bin/"
    [[ $icon == "$app_id" ]] || fail "the desktop entry's icon is '$icon', the installed icon is $app_id"
    grep -q '^Categories=.*Development;' "$entry" || fail "the desktop entry is not in the Development menu"
}

# Validated strictly: only the .example host of the id draws a remark, as it is no real domain.
check_metainfo() {
    local metainfo=$root/share/metainfo/$app_id.metainfo.xml output
    [[ -f $metainfo ]] || return 0
    output=$(appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "$metainfo" 2>&1) ||
        fail "appstreamcli validate rejects $metainfo:"$'\n'"$output"

    local id launchable version screenshots binary
    id=$(xmllint --xpath 'string(/component/id)' "$metainfo")
    launchable=$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$metainfo")
    version=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
    screenshots=$(xmllint --xpath 'count(/component/screenshots/screenshot/image)' "$metainfo")
    [[ $id == "$app_id" ]] || fail "the metainfo's id is '$id', expected $app_id"
    [[ -f $root/share/applications/$launchable ]] ||
        fail "the metainfo launches '$launchable', which is not an installed desktop entry"
    [[ $version == "$VORLANE_VERSION" ]] || fail "the metainfo's latest release is '$version', the build is $VORLANE_VERSION"
    ((screenshots >= 1)) || fail "the metainfo shows no screenshot"
    for binary in $(xmllint --xpath '/component/provides/binary/text()' "$metainfo"); do
        [[ -x $root/bin/$binary ]] || fail "the metainfo provides '$binary', which is not installed"
    done
}

# The options a text names: -x or --long-name, standing after a blank or one of [ ( | , =.
options_in() {
    { grep -oE -- '(^|[][ (|,=])--?[a-z][a-z-]*' || true; } | sed 's/^[][ (|,=]//' | LC_ALL=C sort -u
}

check_man_pages() {
    local page output
    for page in "$root"/share/man/man1/*; do
        if ! gzip -t "$page" 2>/dev/null; then
            fail "$page is not gzipped"
            continue
        fi
        output=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 2>&1) || true
        [[ -z $output ]] || fail "groff warns about $page:"$'\n'"$output"
        zcat "$page" | grep -q "^\.TH .*\"Vorlane $VORLANE_VERSION\"" ||
            fail "$page does not carry the version $VORLANE_VERSION"
    done

    page=$root/share/man/man1/vorlane-cli.1.gz
    [[ -f $page && -x $root/bin/vorlane-cli ]] || return 0
    local help described
    help=$("$root/bin/vorlane-cli" --help | options_in)
    # roff writes a hyphen as \- and switches fonts with \fB, \fI, \fR.
    described=$(zcat "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g' | options_in)
    [[ -n $help ]] || fail "vorlane-cli --help names no options"
    expect_same_files "vorlane-cli.1, compared with the options of vorlane-cli --help," "$help" "$described"
}

check_icons
check_desktop_entry
check_metainfo
check_man_pages
finish
