#!/usr/bin/env bash
# Renders the README's frames of both scenes into docs/frames/ with qev-capture, from the
# generated assets in BUILD/data (default: build). Run after a build: docs/frames.sh [BUILD]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
mkdir -p "$top/docs/frames"
cd "$build/data"
# time in seconds, then the file name: two tunnel frames, three of the cloud scene.
while read -r time name; do
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$build/tools/capture/qev-capture" --time "$time" --out "$top/docs/frames/$name.png" 2>/dev/null
done <<'TIMES'
13.4 tunnel-13s
57.7 tunnel-58s
37 cloud-faces-37s
76 cloud-picture-76s
108 cloud-end-108s
TIMES
