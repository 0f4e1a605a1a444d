#!/usr/bin/env bash
# Runs one fuzz target for a bounded time from a scratch copy of its seed corpus, so the corpus in
# the repository stays as it is.
#   run_target.sh <fuzz program> <seconds> <log dir>
# Writes <log dir>/<name>.log (the fuzzer's output, with any crash input beside it as
# <log dir>/<name>-crash-...) and <log dir>/<name>.rc (the fuzzer's exit code). Exits 0 itself so
# that xargs runs every target; the caller reads the .rc files.
set -euo pipefail
program=${1:?usage: run_target.sh <fuzz program> <seconds> <log dir>}
seconds=${2:?usage: run_target.sh <fuzz program> <seconds> <log dir>}
logs=${3:?usage: run_target.sh <fuzz program> <seconds> <log dir>}
name=$(basename "$program")
corpus="$(dirname "$0")/corpus/$name"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$corpus" ]; then
  cp -r "$corpus/." "$work/"
fi
rc=0
"$program" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
           -artifact_prefix="$logs/$name-" "$work" >"$logs/$name.log" 2>&1 || rc=$?
echo "$rc" >"$logs/$name.rc"
