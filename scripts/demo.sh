#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds the test
# host and the eleven plug-ins, registers them in a registry under the build
# folder and makes the demo project (examples/demo/project.json) with every
# registered style, or with the one named, then renders each style's title and
# credits from its own style folder; prints each summary and where the
# timelines, drawings and JSON summaries are.
#   scripts/demo.sh            every style
#   scripts/demo.sh Fennick    one style: its class name, module name or style id
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target kxhost deliverables

kxhost=build/host/kxhost/kxhost
registry=build/registry
out=build/demo
mkdir -p "$out"
"$kxhost" register --registry "$registry" build/styles/*/S*.so >/dev/null

if [ $# -gt 0 ]; then
  styles=("$@")
else
  # The modules the registry lists, in order of style id.
  mapfile -t styles < <("$kxhost" styles --registry "$registry" | awk '$1 ~ /^[0-9]+$/ { print $2 }')
fi

status=0
for style in "${styles[@]}"; do
  echo
  "$kxhost" make --registry "$registry" --style "$style" --project examples/demo/project.json \
    --out "$out/$style.xtl" --svg "$out/$style.svg" --summary-json "$out/$style.json" || status=1
  for sequence in title credits; do
    echo
    option=()
    [ "$sequence" = credits ] && option=(--credits)
    "$kxhost" title --registry "$registry" --style "$style" "${option[@]}" \
      --out "$out/$style-$sequence.xtl" --svg "$out/$style-$sequence.svg" \
      --summary-json "$out/$style-$sequence.json" || status=1
  done
done
echo
echo "Timelines (.xtl), drawings (.svg) and JSON summaries are in $(pwd)/$out:"
echo "<style>.* for the productions, <style>-title.* and <style>-credits.* for the titles and credits"
exit $status
