; The Windows installer of Sylvara (NSIS 3, a 64-bit installer). scripts/package-windows runs
; makensis with STAGE (the folder holding what is installed), OUT_FILE, VERSION (the project's,
; as "1.0.0"), ICON (the programs' icon) and SIZE_KB defined.
;
; It puts the programs, the packs, preview.ppk and the licences in the folder the user chooses
; on the folder page or with "/D=" (C:\Program Files\Tavrix\Sylvara\ unless told), writes the registry value "Path" (the folder, with its
; trailing backslash) under HKLM\Software\Tavrix\Sylvara\Settings, copies Sylvara.scr into the
; system folder where the Screen Saver settings list it, and registers an uninstaller that
; takes all of it away again. The user's settings file (in the common application-data folder)
; is left alone. "/S" installs and uninstalls silently.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sylvara"
!define SETTINGS_KEY "Software\Tavrix\Sylvara\Settings"

Name "Sylvara"
Caption "Sylvara Screensaver Setup"
OutFile "${OUT_FILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
; A 64-bit installer's $PROGRAMFILES64 is the real Program Files; "/D=" replaces it before
; .onInit runs, and the folder page starts from whichever it is.
InstallDir "$PROGRAMFILES64\Tavrix\Sylvara"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Sylvara"
VIAddVersionKey /LANG=1033 "CompanyName" "Tavrix"
VIAddVersionKey /LANG=1033 "FileDescription" "Sylvara screensaver setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 Sylvara developers"
ShowInstDetails show
ShowUninstDetails show
LicenseText "Sylvara and the parts it is made with come under these licences:" "I &Agree"
LicenseData "${STAGE}\licences\LICENCES.txt"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "Sylvara needs 64-bit Windows."
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Sylvara"
    SetOutPath "$INSTDIR"
    File "${STAGE}\Sylvara.exe"
    File "${STAGE}\config.exe"
    File "${STAGE}\pack.exe"
    File "${STAGE}\main.pak"
    File "${STAGE}\clock.pak"
    File "${STAGE}\calendar.pak"
    File "${STAGE}\utils.pak"
    File "${STAGE}\debug.pak"
    File "${STAGE}\preview.ppk"
    SetOutPath "$INSTDIR\licences"
    File /r "${STAGE}\licences\*"
    SetOutPath "$INSTDIR"

    WriteRegStr HKLM "${SETTINGS_KEY}" "Path" "$INSTDIR\"

    ; A 64-bit installer sees the real system folder (System32) as $SYSDIR.
    SetOutPath "$SYSDIR"
    File "${STAGE}\Sylvara.scr"
    SetOutPath "$INSTDIR"

    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Sylvara screensaver"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tavrix"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR\"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Sylvara.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    Delete "$SYSDIR\Sylvara.scr"
    ; A screensaver setting that names the removed file would leave Windows pointing at nothing.
    ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
    ${If} $0 == "$SYSDIR\Sylvara.scr"
        DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
    ${EndIf}

    Delete "$INSTDIR\Sylvara.exe"
    Delete "$INSTDIR\config.exe"
    Delete "$INSTDIR\pack.exe"
    Delete "$INSTDIR\main.pak"
    Delete "$INSTDIR\clock.pak"
    Delete "$INSTDIR\calendar.pak"
    Delete "$INSTDIR\utils.pak"
    Delete "$INSTDIR\debug.pak"
    Delete "$INSTDIR\preview.ppk"
    RMDir /r "$INSTDIR\licences"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ; The company folder goes with its last program; a folder the user chose keeps its parent.
    ${If} $INSTDIR == "$PROGRAMFILES64\Tavrix\Sylvara"
        RMDir "$INSTDIR\.."
    ${EndIf}

    DeleteRegKey HKLM "Software\Tavrix\Sylvara"
    DeleteRegKey /ifempty HKLM "Software\Tavrix"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
