#!/usr/bin/env bash
# The Windows programs under Wine, run by scripts/test-windows on an X display with WINEPREFIX
# set to a fresh prefix: wine_tests.sh BUILD LAYER NATIVE, where BUILD is build-windows/, LAYER
# the platform layer's test build and NATIVE holds the native helpers (picture_checksums,
# wine_saver_check). Prints what it checks and "N passed, N failed".
#   the platform layer's own tests; the settings dialog driven in-process; the picture decoder
#   against SDL_image; the installer (silent), its registry value and files; config.exe on the
#   command line; the installed saver (full screen, /s, /c); the uninstaller.
set -euo pipefail
build=$1
layer=$2
native=$3
passed=0
failed=0
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}
# program NAME OUTPUT COMMAND...: runs a test program, shows its failures, and adds its counts
# ("N passed, N failed", tests/win32/check.h) to ours. Its exit status is honoured too: a
# program that ends with another status than its counts say, or prints no counts, is a failure.
program() {
    local name=$1 output=$2 status=0 line
    shift 2
    "$@" >"$output" 2>&1 || status=$?
    tr -d '\r' <"$output" | grep -E '^FAILED' || true
    line=$(tr -d '\r' <"$output" | grep -E '^[0-9]+ passed, [0-9]+ failed$' | tail -n 1 || true)
    if [ -z "$line" ]; then
        failed=$((failed + 1))
        echo "FAILED: $name printed no counts (exit status $status); its last lines:"
        tail -n 5 "$output"
        return
    fi
    echo "$name: $line"
    passed=$((passed + $(echo "$line" | cut -d' ' -f1)))
    failed=$((failed + $(echo "$line" | cut -d' ' -f3)))
    local expected=0
    [ "$(echo "$line" | cut -d' ' -f3)" -eq 0 ] || expected=1
    check "$name ended with status $status, its counts say $expected" [ "$status" -eq "$expected" ]
}
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sylvara'
drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/Tavrix/Sylvara"
system32="$drive/windows/system32"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wineboot -i >/dev/null 2>&1

echo "== the platform layer"
wine reg add 'HKLM\Software\Tavrix\Sylvara\Settings' /v Path /t REG_SZ /d 'C:\Saver\' /f /reg:64 \
    >/dev/null 2>&1
program "the platform layer's tests" "$work/platform.txt" wine "$layer/platform_win32_tests.exe"

echo "== the settings dialog, driven in-process"
program "the dialog's tests" "$work/dialog.txt" wine "$build/cmake/tests/config_dialog_tests.exe"

echo "== every picture of the packs decodes to the same RGBA bytes as with SDL_image"
packs=()
for p in main clock calendar utils debug; do packs+=("$build/sylvara/$p.pak"); done
status=0
"$native/picture_checksums" "${packs[@]}" >"$work/linux.txt" 2>"$work/linux-count.txt" || status=$?
check "picture_checksums on Linux ended with status $status" [ "$status" -eq 0 ]
status=0
wine "$build/cmake/tests/picture_checksums.exe" "${packs[@]}" >"$work/windows-crlf.txt" 2>/dev/null || status=$?
check "picture_checksums.exe ended with status $status" [ "$status" -eq 0 ]
tr -d '\r' <"$work/windows-crlf.txt" >"$work/windows.txt"
pictures=$(grep -c -v ' -$' "$work/linux.txt" || true)
echo "$pictures pictures"
check "pictures decode on Linux" [ "$pictures" -gt 50 ]
check "the Windows decoder gives other bytes: $(diff "$work/linux.txt" "$work/windows.txt" | head -5)" \
    cmp -s "$work/linux.txt" "$work/windows.txt"

echo "== the installer, silent"
status=0
wine "$build/Sylvara-setup.exe" /S || status=$?
check "installer exit status $status" [ "$status" -eq 0 ]
path=$(wine reg query 'HKLM\Software\Tavrix\Sylvara\Settings' /v Path /reg:64 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *Path *REG_SZ *//p' || true)
check "registry value Path is \"$path\"" [ "$path" = 'C:\Program Files\Tavrix\Sylvara\' ]
for f in Sylvara.exe config.exe pack.exe main.pak clock.pak calendar.pak utils.pak debug.pak preview.ppk \
    uninstall.exe licences/LICENCES.txt; do
    check "installed $f" [ -f "$installed/$f" ]
done
check "Sylvara.scr in the system folder" cmp -s "$system32/Sylvara.scr" "$build/sylvara/Sylvara.scr"
check "the uninstaller is registered" \
    bash -c "wine reg query '$uninstallKey' /v UninstallString /reg:64 >/dev/null 2>&1"

echo "== config.exe on the command line"
status=0
wine 'C:\Program Files\Tavrix\Sylvara\config.exe' --set russianCalendar=on >"$work/set.txt" 2>&1 || status=$?
check "config --set exit status $status" [ "$status" -eq 0 ]
check "config --set prints what it wrote" grep -q '^russianCalendar=on' <(tr -d '\r' <"$work/set.txt")
status=0
wine 'C:\Program Files\Tavrix\Sylvara\config.exe' --set bogus=1 >/dev/null 2>"$work/bad.txt" || status=$?
check "config --set with an unknown option ends with status 2, not $status" [ "$status" -eq 2 ]
check "the settings file is in the common application data" [ -f "$drive/ProgramData/Tavrix_Sylvara_cfg" ]
status=0
wine 'C:\Program Files\Tavrix\Sylvara\config.exe' --reset >/dev/null 2>&1 || status=$?
check "config --reset exit status $status" [ "$status" -eq 0 ]

echo "== the installed saver"
# Wine keeps a prefix's desktop on the display it first opened: let the prefix go idle so that
# the saver's own X server gets it.
timeout 120 wineserver -w || true
program "the installed saver" "$work/saver.txt" \
    "$native/wine_saver_check" 'C:\windows\system32\Sylvara.scr' "$build/screenshot-wine.png"
grep -v '^FAILED' "$work/saver.txt" || true

echo "== the uninstaller, silent"
status=0
wine 'C:\Program Files\Tavrix\Sylvara\uninstall.exe' /S || status=$?
check "uninstaller exit status $status" [ "$status" -eq 0 ]
# The uninstaller runs on from a copy of itself in the temporary folder.
for _ in $(seq 1 240); do
    [ -e "$installed" ] || [ -e "$system32/Sylvara.scr" ] || break
    sleep 0.5
done
check "the installation folder is gone" [ ! -e "$installed" ]
check "the empty Tavrix folder is gone" [ ! -e "$drive/Program Files/Tavrix" ]
check "Sylvara.scr is gone" [ ! -e "$system32/Sylvara.scr" ]
check "the registry key is gone" \
    bash -c "! wine reg query 'HKLM\\Software\\Tavrix\\Sylvara\\Settings' /reg:64 >/dev/null 2>&1"
check "the uninstaller's key is gone" \
    bash -c "! wine reg query '$uninstallKey' /reg:64 >/dev/null 2>&1"
check "the user's settings file stays" [ -f "$drive/ProgramData/Tavrix_Sylvara_cfg" ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
