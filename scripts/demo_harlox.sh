#!/usr/bin/env bash
# Demo of ORVIK_harlox: Pure Data loads the external, reads a generated project
# with two speaker maps, writes both as JSON and shows what the object reported.
set -euo pipefail
BUILD="$(cd "${1:?usage: demo_harlox.sh BUILD_DIR}" && pwd)"
MODULE_DIR="$BUILD/external"
MAKER="$BUILD/tools/projectmaker/projectmaker"
OUT="$BUILD/harlox-demo"
if [ ! -f "$MODULE_DIR/ORVIK_harlox.pd_linux" ] || [ ! -x "$MAKER" ]; then
  echo "demo_harlox: ORVIK_harlox or projectmaker is not built in $BUILD" >&2
  exit 1
fi
rm -rf "$OUT"
mkdir -p "$OUT"

# Two venues: eight speakers around a virtual centre, and sixteen; each with a sub on an aux output.
"$MAKER" "$OUT/show.prj" demo

cat > "$OUT/demo.pd" <<'PATCH'
#N canvas 0 50 520 300 12;
#X obj 10 10 r harlox;
#X obj 10 150 ORVIK_harlox;
#X obj 10 180 print ORVIK_harlox;
#X obj 200 10 loadbang;
#X msg 200 40 \; harlox read_project show.prj \; harlox write_map ring8.json \; harlox map 1 \; harlox write_map ring16.json \; harlox map 9 \; pd quit;
#X connect 0 0 1 0;
#X connect 1 0 2 0;
#X connect 3 0 4 0;
PATCH

echo "== Pure Data runs $OUT/demo.pd"
pd -nogui -noaudio -nomidi -batch -stderr -path "$MODULE_DIR" -open "$OUT/demo.pd" 2>&1 | sed 's/^/   /'
echo "== JSON maps written next to the patch:"
for f in "$OUT"/ring8.json "$OUT"/ring16.json; do
  [ -f "$f" ] || { echo "demo_harlox: $f was not written" >&2; exit 1; }
  printf '   %s (%s bytes, %s nodes)\n' "$f" "$(wc -c < "$f")" \
    "$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["nodes"]))' "$f")"
done
echo "== first lines of ring8.json:"
head -n 24 "$OUT/ring8.json" | sed 's/^/   /'
