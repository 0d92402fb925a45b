#!/usr/bin/env bash
# The Windows programs under Wine, run by scripts/test-windows on an X display with WINEPREFIX
# set to a fresh prefix: wine_tests.sh BUILD LAYER NATIVE, where BUILD is build-windows/, LAYER
# the platform layer's test build and NATIVE holds the native helpers (picture_checksums,
# wine_saver_check). Prints what it checks and "N passed, N failed".
#   the programs' and the installer's resources, read back with wrestool and icotool; the
#   platform layer's own tests; the settings dialog driven in-process; the picture decoder
#   against SDL_image; the installer (silent), its registry values and files; config.exe on the
#   command line; the settings dialog under a stand-in for the Screen Saver settings window; the
#   uninstaller; the installer again with "/D=" to a folder named with spaces and non-ASCII
#   letters, and the installed saver (full screen, /s, /c, two /s, failures) drawing from there;
#   the uninstaller of that installation.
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
# registryValue KEY NAME: a string value of the 64-bit registry, in UTF-8. Read through an export
# (UTF-16) rather than reg query, whose output is in a console code page.
registryValue() {
    local file="$work/value.reg"
    rm -f "$file"
    wine reg export "$1" "$(winepath -w "$file")" /reg:64 /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r' | sed -n "s/^\"$2\"=\"\(.*\)\"\$/\1/p" | sed 's/\\\\/\\/g'
}
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sylvara'
drive="$WINEPREFIX/drive_c"
installed="$drive/Program Files/Tavrix/Sylvara"
system32="$drive/windows/system32"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A UTF-8 locale, so that the folder names with non-ASCII letters reach Wine as they are written.
export LC_ALL=C.UTF-8
wineboot -i >/dev/null 2>&1

echo "== the resources, read back with wrestool"
version=$(cat "$build/cmake/version.txt")
# The string table block holding string 1: string 0 empty, string 1 "Sylvara", 14 empty ones.
nameBlock="00000700$(printf Sylvara | iconv -t UTF-16LE | od -An -tx1 -v | tr -d ' \n')$(printf '0000%.0s' $(seq 14))"
iconList=$(icotool -l "$build/../build/windows/sylvara.ico")
for f in "$build/sylvara/Sylvara.scr" "$build/sylvara/Sylvara.exe" "$build/sylvara/config.exe" \
    "$build/sylvara/pack.exe" "$build/Sylvara-setup.exe"; do
    name=$(basename "$f")
    # The version resource's keys and values are UTF-16: without the zero bytes they read as ASCII.
    wrestool -x --raw -t 16 "$f" 2>/dev/null | tr -d '\0' >"$work/version.txt" || true
    for field in "CompanyNameTavrix" "ProductNameSylvara" "FileVersion$version" "ProductVersion$version" \
        "LegalCopyrightCopyright (c) 2026 Sylvara developers" "FileDescriptionSylvara"; do
        check "$name: the version resource holds $field" grep -qaF "$field" "$work/version.txt"
    done
    rm -f "$work/icon.ico"
    wrestool -x -t 14 "$f" -o "$work/icon.ico" 2>/dev/null || true
    check "$name: the icon group holds every size of the leaf icon" \
        bash -c "[ -s '$work/icon.ico' ] && [ \"\$(icotool -l '$work/icon.ico' | sort)\" = \"$(sort <<<"$iconList")\" ]"
done
for f in Sylvara.scr Sylvara.exe; do
    block=$(wrestool -x --raw -t 6 -n 1 "$build/sylvara/$f" 2>/dev/null | od -An -tx1 -v | tr -d ' \n' || true)
    check "$f: string 1 is \"Sylvara\" (the block is $block)" [ "$block" = "$nameBlock" ]
done
for f in Sylvara.scr config.exe; do
    wrestool -x --raw -t 24 "$build/sylvara/$f" >"$work/manifest.xml" 2>/dev/null || true
    check "$f: the manifest asks for Common Controls 6" grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$work/manifest.xml"
    check "$f: the manifest is per-monitor DPI-aware" grep -q '>PerMonitorV2, PerMonitor<' "$work/manifest.xml"
    check "$f: the manifest lists Windows 7 to 11" [ "$(grep -c '<supportedOS Id=' "$work/manifest.xml")" -eq 4 ]
done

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

echo "== the settings dialog under the Screen Saver settings window (a stand-in)"
timeout 120 wineserver -w || true
program "the settings host" "$work/host.txt" wine "$layer/settings_host.exe" 'C:\windows\system32\Sylvara.scr'
tr -d '\r' <"$work/host.txt" | grep -v '^FAILED' || true

# uninstall FOLDER UNIX-FOLDER: runs FOLDER's uninstaller silently and checks what it leaves.
uninstall() {
    local folder=$1 unixFolder=$2 status=0
    wine "$folder\\uninstall.exe" /S || status=$?
    check "uninstaller exit status $status" [ "$status" -eq 0 ]
    # The uninstaller runs on from a copy of itself in the temporary folder.
    for _ in $(seq 1 240); do
        [ -e "$unixFolder" ] || [ -e "$system32/Sylvara.scr" ] || break
        sleep 0.5
    done
    check "the installation folder $folder is gone" [ ! -e "$unixFolder" ]
    check "Sylvara.scr is gone" [ ! -e "$system32/Sylvara.scr" ]
    check "the registry key is gone" \
        bash -c "! wine reg query 'HKLM\\Software\\Tavrix\\Sylvara\\Settings' /reg:64 >/dev/null 2>&1"
    check "the uninstaller's key is gone" \
        bash -c "! wine reg query '$uninstallKey' /reg:64 >/dev/null 2>&1"
    check "the user's settings file stays" [ -f "$drive/ProgramData/Tavrix_Sylvara_cfg" ]
}

echo "== the uninstaller, silent"
uninstall 'C:\Program Files\Tavrix\Sylvara' "$installed"
check "the empty Tavrix folder is gone" [ ! -e "$drive/Program Files/Tavrix" ]

echo "== the installer with /D= to a folder named with spaces and non-ASCII letters"
# Letters of the Windows-1252 code page, which Wine gives a prefix made in this locale.
chosen='C:\Spiele und Schöne Dinge\Tävrix Sylvara'
chosenUnix="$drive/Spiele und Schöne Dinge/Tävrix Sylvara"
status=0
setup=$(winepath -w "$build/Sylvara-setup.exe")
wine "$layer/run_line.exe" "\"$setup\" /S /D=$chosen" || status=$?
check "installer exit status $status" [ "$status" -eq 0 ]
path=$(registryValue 'HKLM\Software\Tavrix\Sylvara\Settings' Path)
check "registry value Path is \"$path\"" [ "$path" = "$chosen\\" ]
for f in Sylvara.exe config.exe main.pak preview.ppk uninstall.exe; do
    check "installed $f in the chosen folder" [ -f "$chosenUnix/$f" ]
done
check "nothing in the default folder" [ ! -e "$installed" ]
location=$(registryValue "$uninstallKey" InstallLocation)
check "the uninstall entry's InstallLocation is \"$location\"" [ "$location" = "$chosen\\" ]
for value in DisplayVersion Publisher EstimatedSize DisplayIcon; do
    check "the uninstall entry has $value" \
        bash -c "wine reg query '$uninstallKey' /v $value /reg:64 >/dev/null 2>&1"
done

echo "== the installed saver, drawing from the chosen folder"
# Wine keeps a prefix's desktop on the display it first opened: let the prefix go idle so that
# the saver's own X server gets it.
timeout 120 wineserver -w || true
program "the installed saver" "$work/saver.txt" \
    "$native/wine_saver_check" 'C:\windows\system32\Sylvara.scr' "$build/screenshot-wine.png"
grep -v '^FAILED' "$work/saver.txt" || true

echo "== the uninstaller of the chosen folder"
uninstall "$chosen" "$chosenUnix"
check "the folder above the chosen one stays" [ -d "$drive/Spiele und Schöne Dinge" ]

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
