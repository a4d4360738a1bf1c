#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tarvik-cli table against a small node script that parses the same log with
# the npm package adif-parser-ts and prints it as JSON: whole processes, both
# writing to /dev/null, the best of three runs each, alternating.
# Usage: bench/peer-compare.sh [BUILD_DIR [RECORDS]]   (defaults: build, 100000);
# TARVIK_CLI=PATH times another build of tarvik-cli.
# The peer is installed into BUILD_DIR/bench-peer on first use; without node,
# npm or the package the comparison is skipped, saying why.
set -euo pipefail

build=${1:-build}
records=${2:-100000}
cli=${TARVIK_CLI:-$build/bin/tarvik-cli}
generator=$build/bin/make-adif-log
peer=$build/bench-peer

skip() {
    echo "peer comparison skipped: $*"
    exit 0
}

[[ -x $cli && -x $generator ]] || { echo "build tarvik-cli and make-adif-log into $build first" >&2; exit 1; }
command -v node >/dev/null || skip "node is not installed (Debian: apt-get install nodejs)"
if [[ ! -d $peer/node_modules/adif-parser-ts ]]; then
    command -v npm >/dev/null || skip "npm is not installed (Debian: apt-get install npm)"
    echo "installing adif-parser-ts into $peer"
    npm install --silent --no-audit --no-fund --prefix "$peer" adif-parser-ts >/dev/null 2>&1 \
        || skip "npm could not install adif-parser-ts"
fi
cat >"$peer/print-json.js" <<'SCRIPT'
// Parses an ADIF file with adif-parser-ts and prints the result as JSON.
const fs = require('fs');
const { AdifParser } = require('adif-parser-ts');
const text = fs.readFileSync(process.argv[2], 'latin1');
process.stdout.write(JSON.stringify(AdifParser.parseAdi(text)) + '\n');
SCRIPT

log=$(mktemp --suffix=.adi)
trap 'rm -f "$log"' EXIT
"$generator" "$records" "$log"
export NODE_PATH=$peer/node_modules
node "$peer/print-json.js" "$log" >/dev/null 2>&1 || skip "the peer script did not run ($(node --version))"

# Prints the wall time of one run of the command in seconds.
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    echo "$start $EPOCHREALTIME" | awk '{ printf "%.4f", $2 - $1 }'
}
best() { printf '%s\n' "$@" | sort -g | head -n1; }

ours=() theirs=()
for _ in 1 2 3; do
    ours+=("$(seconds "$cli" table "$log")")
    theirs+=("$(seconds node "$peer/print-json.js" "$log")")
done
o=$(best "${ours[@]}")
t=$(best "${theirs[@]}")
size=$(stat -c %s "$log")
echo "log: $records records, $(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1e6 }') MB"
echo "tarvik-cli table:       ${ours[*]} s (best $o s)"
echo "node + adif-parser-ts:  ${theirs[*]} s (best $t s)"
awk -v o="$o" -v t="$t" 'BEGIN { printf "tarvik-cli is %.1f x faster than the peer  (target >= 15 x)\n", t / o }'
