#!/bin/sh
# Builds the driver as a 32-bit Windows DLL and checks its export and import tables:
# check_dll.sh SOURCE_DIR OUTPUT_DIR. The DLL must export exactly the four entry points by
# their plain names and import from gdi32.dll, winspool.drv, kernel32.dll and msvcrt.dll only.
set -eu

source_dir=$1
out=$2
objdump_tool=${KT739_MINGW_OBJDUMP:-i686-w64-mingw32-objdump}
expected_exports='DllMain
DrvDisableDriver
DrvEnableDriver
DrvQueryDriverInfo'
allowed_imports='gdi32.dll
kernel32.dll
msvcrt.dll
winspool.drv'

"$source_dir/scripts/build-windows" "$out"
dll=$out/kt739.dll
"$objdump_tool" -p "$dll" >"$out/kt739.objdump"

# The name pointer table lists one "[ index] name" line per exported name.
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
               on && NF == 0 { on = 0 }
               on { sub(/^[ \t]*\[ *[0-9]+\] /, ""); print }' "$out/kt739.objdump" |
    LC_ALL=C sort)
imports=$(awk '$1 == "DLL" && $2 == "Name:" { print tolower($3) }' "$out/kt739.objdump" |
    LC_ALL=C sort -u)

status=0
if [ "$exports" != "$expected_exports" ]; then
    echo "FAIL: exports of $dll differ from the four entry points" >&2
    echo "--- expected" >&2
    printf '%s\n' "$expected_exports" >&2
    echo "--- found" >&2
    printf '%s\n' "$exports" >&2
    status=1
fi
unexpected=$(printf '%s\n' "$imports" | LC_ALL=C grep -vxF "$allowed_imports" || true)
if [ -z "$imports" ] || [ -n "$unexpected" ]; then
    echo "FAIL: $dll imports from a library outside gdi32, winspool, kernel32 and msvcrt" >&2
    echo "--- found" >&2
    printf '%s\n' "$imports" >&2
    status=1
fi
if [ "$status" -eq 0 ]; then
    echo "PASS: $dll exports $(printf '%s' "$exports" | tr '\n' ' ')"
    echo "PASS: $dll imports from $(printf '%s' "$imports" | tr '\n' ' ')"
fi
exit "$status"
