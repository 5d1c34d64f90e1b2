#!/usr/bin/env bash
# Installs the Debian packages the build needs (.ci/packages). Root runs apt-get itself;
# anyone else goes through sudo. A fresh Debian machine where the user is root has no
# sudo, so it must never be asked for there.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "setup.sh: installing packages needs root; run it as root or install sudo" >&2
        exit 1
    fi
    as_root=(sudo)
fi

packages=$(cat .ci/packages)
# Debian's nodejs comes without npm, which is a package of its own; a node installed
# from elsewhere brings its own npm and refuses Debian's.
if ! command -v npm >/dev/null 2>&1; then
    packages="$packages npm"
fi
# sudo resets the environment: the setting goes on the command line.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends $packages >/dev/null
# The Debug Adapter Protocol's test client, as tests/dap/package-lock.json pins it.
npm ci --prefix tests/dap --no-audit --no-fund --loglevel=error
