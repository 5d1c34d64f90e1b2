#!/bin/sh
# Runs the adapter's tests under node's test runner with the DAP test client that
# `npm ci` put into node_modules here (scripts/setup.sh runs it). Without the client the
# tests are skipped (exit 77), never failed: a machine that never ran the setup has none.
here=$(dirname "$0")
if [ ! -f "$here/node_modules/@vscode/debugadapter-testsupport/package.json" ]; then
    echo "skipped: no DAP test client; run 'npm ci' in $here (scripts/setup.sh does)"
    exit 77
fi
exec node --test "$here/adapter.test.js"
