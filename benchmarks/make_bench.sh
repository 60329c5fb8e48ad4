#!/usr/bin/env bash
# The main job at size, against the floor of merely parsing its project:
# `kxhost make` of a one-hour production (--length 3600) from generated
# projects of 1,000 media (800 videos, 200 pictures, an hour of music) and of
# twice that, each timed as a whole process (loading the project, creating the
# style through the registry, constructing, writing and saving the timeline,
# checking it, unloading) beside `python3 -c 'import json; json.load(open(P))'`
# on the same file. The runs of the two alternate, after one of each that is not
# counted, so that a machine whose speed drifts slows both alike. Each is
# reported as its median wall time and its peak memory, with the ratio of the
# medians and the growth from 1x to 2x.
#   benchmarks/make_bench.sh [STYLE]      default: Fennick
#   RUNS=N (default 10) runs of each; PYTHON names the interpreter (default:
#   the system's /usr/bin/python3, else python3).
# Builds what it needs as a Release build in build-bench/ first.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKX_BENCHMARKS=OFF >/dev/null
cmake --build build-bench -j "$jobs" --target kxhost deliverables >/dev/null

kxhost=$(pwd)/build-bench/host/kxhost/kxhost
bench=build-bench/bench
registry=$bench/registry
style=${1:-Fennick}
python=${PYTHON:-$(command -v /usr/bin/python3 || command -v python3)}
mkdir -p "$bench"
"$kxhost" register --registry "$registry" build-bench/styles/*/S*.so >/dev/null
for media in 1000 2000; do
  project=$bench/project-$media.json
  [ -f "$project" ] || "$kxhost" generate --videos $((media * 4 / 5)) --pictures $((media / 5)) \
    --music-seconds 3600 --out "$project" >/dev/null
done

"$python" - "$kxhost" "$registry" "$style" "$bench" "${RUNS:-10}" "$jobs" <<'EOF'
import os, shlex, statistics, subprocess, sys, time

kxhost, registry, style, bench, runs, cores = sys.argv[1:]
runs = int(runs)

def measure(commands):
    """Median wall seconds and peak MiB of each command, their runs alternating
    after one run of each that is not counted (the files it reads come into
    the cache)."""
    for command in commands:
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    walls = [[] for _ in commands]
    peaks = [0] * len(commands)
    for _ in range(runs):
        for i, command in enumerate(commands):
            start = time.perf_counter()
            child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(child.pid, 0)
            walls[i].append(time.perf_counter() - start)
            peaks[i] = max(peaks[i], usage.ru_maxrss / 1024)
            if status != 0:
                sys.exit("failed: " + shlex.join(command))
    return [(statistics.median(w), p) for w, p in zip(walls, peaks)]

print("machine: %s cores; %d runs of each, alternating; %s, Release build, style %s"
      % (cores, runs, "Python " + sys.version.split()[0], style))
print("%-6s %9s %9s %9s %6s %14s %15s" % ("media", "file MiB", "make s", "parse s", "ratio", "make peak MiB",
                                          "parse peak MiB"))
results = {}
for media in (1000, 2000):
    project = "%s/project-%d.json" % (bench, media)
    make = [kxhost, "make", "--registry", registry, "--style", style, "--project", project,
            "--out", "%s/%s-%d.xtl" % (bench, style, media), "--length", "3600"]
    parse = [sys.executable, "-c", "import json; json.load(open(%r))" % project]
    (make_s, make_mib), (parse_s, parse_mib) = measure([make, parse])
    results[media] = (make_s, make_mib)
    print("%-6d %9.1f %9.3f %9.3f %6.2f %14.1f %15.1f" % (media, os.path.getsize(project) / 2**20, make_s, parse_s,
                                                         make_s / parse_s, make_mib, parse_mib))
print("from 1,000 to 2,000 media: time x%.2f, peak memory x%.2f"
      % (results[2000][0] / results[1000][0], results[2000][1] / results[1000][1]))
EOF
