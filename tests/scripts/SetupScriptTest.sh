#!/usr/bin/env bash
# scripts/setup.sh as root without sudo (a fresh Debian machine), as root with sudo, as a
# user with sudo and as a user without it. id, sudo, apt-get and npm are stand-ins that write
# what they were asked to a log; nothing is installed.
# Usage: SetupScriptTest.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_bin() {   # make_bin DIR UID WITH_SUDO
    local bin="$1"
    mkdir -p "$bin"
    for tool in bash cat dirname env; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
    printf '#!/bin/bash\n[ "$1" = -u ] && echo %s\n' "$2" > "$bin/id"
    printf '#!/bin/bash\necho "apt-get DEBIAN_FRONTEND=$DEBIAN_FRONTEND $*" >> "$LOG"\n' > "$bin/apt-get"
    printf '#!/bin/bash\necho "npm $*" >> "$LOG"\n' > "$bin/npm"
    if [ "$3" = yes ]; then
        printf '#!/bin/bash\necho "sudo $1" >> "$LOG"\nexec "$@"\n' > "$bin/sudo"
    fi
    chmod +x "$bin"/*
}

failures=0
check() {   # check NAME CONDITION-TEXT RESULT
    if [ "$3" != 0 ]; then
        echo "FAIL $1: $2"
        failures=$((failures + 1))
    fi
}

#     name             uid   sudo  exit  sudo calls
cases=(
    "root-no-sudo      0     no    0     0"
    "root-with-sudo    0     yes   0     0"
    "user-with-sudo    1000  yes   0     2"
    "user-no-sudo      1000  no    1     0"
)
for row in "${cases[@]}"; do
    read -r name uid sudo want_exit want_sudo <<< "$row"
    bin="$work/$name/bin"
    export LOG="$work/$name/log"
    make_bin "$bin" "$uid" "$sudo"
    : > "$LOG"
    PATH="$bin" bash "$source_dir/scripts/setup.sh" 2> "$work/$name/stderr"
    got_exit=$?
    [ "$got_exit" = "$want_exit" ]; check "$name" "exit $got_exit, wanted $want_exit" $?
    got_sudo=$(grep -c '^sudo ' "$LOG")
    [ "$got_sudo" = "$want_sudo" ]; check "$name" "$got_sudo sudo calls, wanted $want_sudo" $?
    if [ "$want_exit" = 0 ]; then
        grep -q '^apt-get DEBIAN_FRONTEND=noninteractive update' "$LOG"
        check "$name" "no noninteractive apt-get update" $?
        # Every package of the list reaches apt-get install.
        for package in $(cat "$source_dir/.ci/packages"); do
            grep -q "^apt-get DEBIAN_FRONTEND=noninteractive install .* $package\( \|$\)" "$LOG"
            check "$name" "$package not installed" $?
        done
        # The DAP test client, as its lock file pins it, not as root.
        grep -q '^npm ci --prefix tests/dap' "$LOG"
        check "$name" "no npm ci of the DAP test client" $?
    else
        ! grep -q '^apt-get' "$LOG"; check "$name" "apt-get ran" $?
        grep -q 'needs root' "$work/$name/stderr"; check "$name" "no reason given" $?
    fi
done
[ "$failures" = 0 ] && echo "setup.sh: all cases pass"
exit $((failures > 0))
