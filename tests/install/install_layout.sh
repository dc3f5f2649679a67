# shellcheck shell=bash
# What an install of Vorlane puts under its prefix, and the small helpers the install checks
# share. Sourced by check_install_tree.sh and check_package.sh.

app_id=example.tessaly.Vorlane
icon_sizes=(16 32 48 64 128 256)

# The files under the prefix, sorted: the window's files only when the window is built.
expected_files() {
    {
        echo bin/vorlane-cli
        echo share/man/man1/vorlane-cli.1.gz
        if [[ $VORLANE_WITH_WINDOW == 1 ]]; then
            echo bin/vorlane
            echo share/man/man1/vorlane.1.gz
            echo "share/applications/$app_id.desktop"
            echo "share/metainfo/$app_id.metainfo.xml"
            echo "share/icons/hicolor/scalable/apps/$app_id.svg"
            for size in "${icon_sizes[@]}"; do
                echo "share/icons/hicolor/${size}x$size/apps/$app_id.png"
            done
        fi
    } | LC_ALL=C sort
}

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

skip() {
    echo "SKIPPED: $*"
    exit 77
}

# Compares two sorted lists of files; reports what is missing and what is extra.
expect_same_files() {
    local what=$1 expected=$2 found=$3
    local missing extra
    missing=$(LC_ALL=C comm -23 <(echo "$expected") <(echo "$found"))
    extra=$(LC_ALL=C comm -13 <(echo "$expected") <(echo "$found"))
    [[ -z $missing ]] || fail "$what lacks:"$'\n'"$missing"
    [[ -z $extra ]] || fail "$what has more than expected:"$'\n'"$extra"
}

expect_version_output() {
    local program=$1 output
    if ! output=$("$program" --version 2>&1); then
        fail "$program --version failed: $output"
    elif [[ $output != "vorlane-cli $VORLANE_VERSION" ]]; then
        fail "$program --version printed '$output', expected 'vorlane-cli $VORLANE_VERSION'"
    fi
}

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "All checks passed"
}
