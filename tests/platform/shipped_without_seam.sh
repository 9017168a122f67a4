#!/usr/bin/env bash
# Fails when a shipped program holds a symbol of the fault seam (platform/core/faults.h): its
# registry and arming functions, or the inspection that only the seamed stand-ins define; or the
# text of a check the plain stand-ins fold away (the refused program's #error line), which shows
# that the checks are gone and not only the registry. The test executable given first must hold
# both, so the check is shown to find them where they are.
# Usage: shipped_without_seam.sh <test executable> <program>...
set -u
pattern='faultseam::|qev_d3d9::failedProgramCount'
check='the fault seam refuses this program'
status=0
fail() {
    echo "FAIL $*"
    status=1
}
# The demangled symbol table, or a failure when there is none to read (a clean list must not
# come from an unreadable file).
symbols() {
    list=$(nm -C "$1") && [ -n "$list" ] || { fail "$(basename "$1"): nm read no symbols"; list=; }
}

seamed=$1
shift
symbols "$seamed"
if grep -Eq "$pattern" <<<"$list" && grep -qaF "$check" "$seamed"; then
    echo "ok   $(basename "$seamed") holds the seam"
else
    fail "$(basename "$seamed"): no seam symbol found, so the check would find none"
fi
for program in "$@"; do
    symbols "$program"
    [ -n "$list" ] || continue
    if found=$(grep -E "$pattern" <<<"$list"); then
        fail "$(basename "$program") holds the fault seam:"
        echo "$found"
    elif grep -qaF "$check" "$program"; then
        fail "$(basename "$program") holds a check of the fault seam"
    else
        echo "ok   $(basename "$program") holds no seam symbol"
    fi
done
exit $status
