#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds the test
# host and the eleven plug-ins, registers them in a registry under the build
# folder and makes the demo project (examples/demo/project.json) with every
# registered style, or with the one named, then renders each style's title and
# credits from its own style folder; then, after the eleven, makes the demo
# with Cadence, a test style that keeps the engine's cut-based stages (it has
# no title or credits). Prints each summary and where the timelines, drawings
# and JSON summaries are.
#   scripts/demo.sh            every style, Cadence last
#   scripts/demo.sh Fennick    one style: its class name, module name or style id
#   scripts/demo.sh Cadence    the cut-based road alone
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target kxhost deliverables cadence_style_plugin

kxhost=build/host/kxhost/kxhost
registry=build/registry
out=build/demo
mkdir -p "$out"
cadence=build/tests/style/cadence/S52699_Cadence.so
"$kxhost" register --registry "$registry" build/styles/*/S*.so "$cadence" >/dev/null

# Cadence, by its class name, module name or style id.
is_cadence() {
  case "${1,,}" in cadence | s52699_cadence | 52699) return 0 ;; *) return 1 ;; esac
}

road=no
styles=()
if [ $# -gt 0 ]; then
  for style in "$@"; do
    if is_cadence "$style"; then road=yes; else styles+=("$style"); fi
  done
else
  # The deliverables the registry lists, in order of style id.
  mapfile -t styles < <("$kxhost" styles --registry "$registry" |
    awk '$1 ~ /^[0-9]+$/ && $2 != "S52699_Cadence" { print $2 }')
  road=yes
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
if [ "$road" = yes ]; then
  echo
  echo "== The engine's cut-based road: Cadence (a test style, not a deliverable) cuts the demo to the music =="
  "$kxhost" make --registry "$registry" --style Cadence --project examples/demo/project.json \
    --out "$out/Cadence.xtl" --svg "$out/Cadence.svg" --summary-json "$out/Cadence.json" || status=1
fi
echo
echo "Timelines (.xtl), drawings (.svg) and JSON summaries are in $(pwd)/$out:"
echo "<style>.* for the productions (Cadence.* for the cut-based road), <style>-title.* and <style>-credits.* for"
echo "the deliverables' titles and credits"
exit $status
