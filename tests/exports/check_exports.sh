#!/bin/sh
# Checks that a shared library defines exactly the driver's four entry points as functions in
# its dynamic symbol table: check_exports.sh NM LIBRARY. Undefined symbols are imports and
# are not looked at.
set -eu

nm_tool=$1
library=$2
expected='DllMain
DrvDisableDriver
DrvEnableDriver
DrvQueryDriverInfo'

# POSIX format: name, type, value, size; a version suffix (name@VERSION) is not part of the name.
symbols=$("$nm_tool" -D --defined-only -P "$library")
names=$(printf '%s\n' "$symbols" | awk 'NF { sub(/@.*/, "", $1); print $1 }' | LC_ALL=C sort)
functions=$(printf '%s\n' "$symbols" | awk '$2 == "T" { sub(/@.*/, "", $1); print $1 }' |
    LC_ALL=C sort)

status=0
if [ "$names" != "$expected" ]; then
    echo "FAIL: defined dynamic symbols of $library differ from the four entry points" >&2
    echo "--- expected" >&2
    printf '%s\n' "$expected" >&2
    echo "--- found" >&2
    printf '%s\n' "$symbols" >&2
    status=1
elif [ "$functions" != "$expected" ]; then
    echo "FAIL: not every entry point of $library is a function in the text section" >&2
    printf '%s\n' "$symbols" >&2
    status=1
fi
if [ "$status" -eq 0 ]; then
    echo "PASS: $library exports exactly: $(printf '%s' "$expected" | tr '\n' ' ')"
fi
exit "$status"
