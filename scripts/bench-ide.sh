#!/usr/bin/env bash
# Start-up time of the IDE to its first painted window, its resident memory with an
# example open, and the time a key takes in a 5 000-line file. Runs under Xvfb when no
# display is set. Usage: scripts/bench-ide.sh [build folder] (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build}")"
corvane="$build/ide/corvane"
[ -x "$corvane" ] || { echo "no $corvane: build it first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"   # a settings store of its own

example="$(find "$build/data/Projects" -name '*.java' 2>/dev/null | head -n 1 || true)"
if [ -z "$example" ]; then
    example="$work/Hello.java"
    printf 'public class Hello {\n  public static void main() {\n    System.out.println("Hello");\n  }\n}\n' > "$example"
fi
big="$work/Big.java"
{
    echo "public class Big {"
    for i in $(seq 1 4998); do echo "  static int f$i(int x) { return x + $i; } // line $i"; done
    echo "}"
} > "$big"

run() {
    local start
    start=$(date +%s%3N)
    CORVANE_STARTUP_REPORT=1 "$corvane" "$@" 2>/dev/null | sed "s/^painted_at_ms=\(.*\)/first_paint_ms=\$((\1 - $start))/" |
        while read -r line; do eval "echo $line"; done
}

measure() {
    echo "== start-up, empty:";          run
    echo "== start-up, one example ($(basename "$example")):"; run "$example"
    echo "== 5000-line file, typing:";   run "$big"
}

if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi
measure
