#!/usr/bin/env bash
# The main job at size: `kxhost make` on a generated project of 1,000 media
# (800 videos, 200 pictures, an hour of music) making a one-hour production,
# timed as a whole process (loading the project, creating the style through
# the registry, constructing, writing and saving the timeline, checking it,
# unloading) with its peak memory.
#   benchmarks/make_bench.sh [STYLE...]    default: Fennick Tamblin Harlowe Pellory
# Uses hyperfine when it is installed; otherwise times RUNS runs (default 10)
# with /usr/bin/time. Builds what it needs in build/ first.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target kxhost deliverables >/dev/null

kxhost=$(pwd)/build/host/kxhost/kxhost
bench=build/bench
registry=$bench/registry
project=$bench/project-1000.json
mkdir -p "$bench"
[ -f "$project" ] || "$kxhost" generate --videos 800 --pictures 200 --music-seconds 3600 --out "$project"
"$kxhost" register --registry "$registry" build/styles/*/S*.so >/dev/null

styles=("$@")
[ ${#styles[@]} -gt 0 ] || styles=(Fennick Tamblin Harlowe Pellory)
runs=${RUNS:-10}

for style in "${styles[@]}"; do
  command="$kxhost make --registry $registry --style $style --project $project --out $bench/$style.xtl --length 3600"
  echo "== $style"
  $command 2>/dev/null | grep -E '^(Length|Segments|Transitions):'
  if command -v hyperfine >/dev/null; then
    hyperfine --warmup 2 --runs "$runs" --style basic --output=null "$command"
  else
    total=0
    for _ in $(seq "$runs"); do
      start=$(date +%s%N)
      $command >/dev/null 2>&1
      total=$((total + $(date +%s%N) - start))
    done
    echo "  mean over $runs runs: $((total / runs / 1000000)) ms"
  fi
  /usr/bin/time -f "  peak memory: %M KiB, %e s" $command >/dev/null 2>"$bench/time.txt" || true
  tail -1 "$bench/time.txt"
done
