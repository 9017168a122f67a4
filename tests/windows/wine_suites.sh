#!/bin/bash
# The Direct3D 9 read-back suites built for Windows (windows/tests.cmake), run under Wine's
# Direct3D 9 on a private X server: every case must pass except the ones Wine is known to draw
# otherwise (docs/direct3d9-rules.md says whose each departure is), and each of those must still
# fail, so that the table is brought up to date when Wine changes.
# Usage: wine_suites.sh EXE; the exit status is 0 when both hold.
set -u
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
export PATH=/usr/lib/wine:$PATH
work=$(mktemp -d /tmp/qev-wine-suites.XXXXXX)
xvfb_pid=
cleanup() {
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The cases Wine draws otherwise, as GoogleTest filters, with the rule each shows.
departures=(
    "raster.LockedTextureShowsFourExactQuadrantsOnAFullScreenQuad"          # exact texel boundary
    "raster.PictureDrawnIntoATargetKeepsItsTopWhenSampled"                  # exact texel boundary
    "raster.ClearWithoutADepthSurfaceRefusesDepth"                          # Clear with no flags
    "modes/culling.NamesTheWindingAsSeenOnTheScreen/unknown*"               # cull mode 7
    "shading.MissingTextureDisablesItsStageAndTheRestLeavingTheVertexColour" # colour op, no texture
    "shading.AlphaReadingAMissingTextureReadsTheDiffuseColour"              # alpha op, no texture
    "shading.SpecularArgumentOfAVertexWithoutOneIsWhite"                    # D3DTA_SPECULAR default
    "shading.ProjectedPreTransformedCoordinatesAreDividedByTheirLastComponent" # PROJECTED, no count
    "generationFlags/pretransformedIndex.ReadsTheVertexSetLikeThePlainIndex/camera*" # generation
    "cases/spriteAtEdges.DrawTheirSquareCutToTheViewport/left"              # sprites at the edges
    "cases/spriteAtEdges.DrawTheirSquareCutToTheViewport/right"
    "cases/spriteAtEdges.DrawTheirSquareCutToTheViewport/above"
    "cases/spriteAtEdges.DrawTheirSquareCutToTheViewport/below"
    "cases/spriteAtEdges.DrawTheirSquareCutToTheViewport/corner"
    "cases/spriteAtEdges.DrawTheirSquareCutToTheViewport/leftOfAnInsetViewport"
    "cases/spriteAtEdges.DrawTheirSquareCutToTheViewport/belowAnInsetViewport"
    "cases/spriteAtEdges.DrawTheirSquareCutToTheViewport/distanceScaled"
)

. "$(dirname "$0")/../support/xvfb.sh"
if ! start_xvfb 1024x768 "$work/xvfb.log"; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
wine64 wineboot -i > "$work/wineboot.txt" 2>&1
wineserver -w

failed=0
excluded=$(IFS=:; echo "${departures[*]}")
if wine64 "$exe" --gtest_filter="-$excluded" > "$work/agree.txt" 2>&1; then
    passed=$(tr -d '\r' < "$work/agree.txt" | sed -n 's/^\[  PASSED  \] \(.*\)\.$/\1/p')
    echo "PASS: $passed under Wine's Direct3D 9"
else
    echo "FAIL: cases that should agree with Wine's Direct3D 9:"
    tr -d '\r' < "$work/agree.txt" | grep -E '^\[  FAILED  \]|Failure|Which is|Actual' | head -40
    failed=1
fi
for case in "${departures[@]}"; do
    if wine64 "$exe" --gtest_filter="$case" > "$work/departure.txt" 2>&1; then
        echo "FAIL: $case now agrees with Wine: docs/direct3d9-rules.md and this list are stale"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "PASS: the ${#departures[@]} known departures still depart"
exit "$failed"
