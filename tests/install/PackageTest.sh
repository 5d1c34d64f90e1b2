#!/usr/bin/env bash
# Packages the build (cpack -G DEB, nothing is built again), unpacks the package into a
# scratch root with dpkg -x, checks that it holds the programs, the data folder, the
# desktop entry with its icon, the MIME type, the manual pages and the completion, and
# runs the installed brelk on an installed example: it must find its data folder beside
# itself, not the build's.
# Usage: PackageTest.sh BUILD_DIR CPACK
set -uo pipefail
build="$1"
cpack="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
check() {   # check WHAT COMMAND...
    local what="$1"
    shift
    if ! "$@" > "$work/check.out" 2>&1; then
        echo "FAIL $what"
        sed 's/^/    /' "$work/check.out"
        failures=$((failures + 1))
    fi
}

if ! (cd "$build" && "$cpack" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1); then
    echo "FAIL cpack"
    cat "$work/cpack.log"
    exit 1
fi
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    echo "FAIL no package in $work/out"
    cat "$work/cpack.log"
    exit 1
fi
root="$work/root"
check "dpkg -x" dpkg -x "$deb" "$root"
check "package names itself" sh -c "dpkg-deb -f '$deb' Package | grep -qx corvane"
check "package depends on ecj" sh -c "dpkg-deb -f '$deb' Depends | grep -q ecj"

for file in usr/bin/corvane usr/bin/brelk \
    usr/share/corvane/lib/java/lang/Object.class \
    usr/share/corvane/Projects/Hello/Hello.java usr/share/corvane/Projects/Hello/Hello.class \
    usr/share/corvane/doc/index.html \
    usr/share/applications/corvane.desktop \
    usr/share/icons/hicolor/64x64/apps/corvane.png \
    usr/share/mime/packages/corvane-project.xml \
    usr/share/man/man1/corvane.1 usr/share/man/man1/brelk.1 \
    usr/share/bash-completion/completions/brelk; do
    check "installs $file" test -s "$root/$file"
done
check "desktop entry starts the IDE with its icon" \
    sh -c "grep -qx 'Exec=corvane %F' '$root/usr/share/applications/corvane.desktop' &&
           grep -qx 'Icon=corvane' '$root/usr/share/applications/corvane.desktop'"
check "desktop entry opens projects" grep -q 'application/x-corvane-project' "$root/usr/share/applications/corvane.desktop"
check "MIME type of .jpf" grep -q '<glob pattern="\*.jpf"/>' "$root/usr/share/mime/packages/corvane-project.xml"
if command -v desktop-file-validate > /dev/null; then
    check "desktop entry is valid" desktop-file-validate "$root/usr/share/applications/corvane.desktop"
fi
if command -v update-mime-database > /dev/null; then
    check "MIME database takes the type" update-mime-database "$root/usr/share/mime"
fi
if command -v groff > /dev/null; then
    for page in corvane brelk; do
        check "man page $page formats without warnings" \
            sh -c "groff -man -ww -z '$root/usr/share/man/man1/$page.1' 2>&1 | (! grep .)"
    done
fi
check "bash completion loads" bash -c "_init_completion() { :; }; source '$root/usr/share/bash-completion/completions/brelk' && complete -p brelk"

# The installed brelk, told of no data folder: it takes the package's, beside itself.
export CORVANE_DATA=
out=$(cd "$work" && "$root/usr/bin/brelk" run Hello --classpath "$root/usr/share/corvane/Projects/Hello" --port sim 2> "$work/run.err")
status=$?
if [ $status -ne 0 ] || ! grep -q "Hello from the Corvane Brelk!" <<< "$out"; then
    echo "FAIL installed brelk run Hello --port sim: status $status"
    echo "$out" | sed 's/^/    /'
    sed 's/^/    /' "$work/run.err"
    failures=$((failures + 1))
fi
# Where it looks for a class it cannot find tells which library it took.
(cd "$work" && "$root/usr/bin/brelk" link Nowhere --classpath "$work/empty" > /dev/null 2> "$work/link.err")
check "installed brelk takes the installed class library" grep -q "$root/usr/share/corvane/lib/Nowhere.class" "$work/link.err"

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "package $(basename "$deb") checked"
