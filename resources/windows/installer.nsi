; Tolvane's setup for 64-bit Windows, built with NSIS by
; scripts/package-windows.sh, which defines:
;   VERSION    the program's version (3.0.1)
;   STAGE      the folder holding the portable program, as it is zipped
;   FILES      an include defining INSTALL_FILES and UNINSTALL_FILES: the
;              File lines of every file there, and their Delete and RMDir
;   SIZE_KB    the installed size, for "Apps und Features"
;   ICON       the program's icon
;   OUTFILE    the setup to write
; Installs for the current user (no administrator needed; the default and
; what /S does) or for all users (/AllUsers, or the choice on the first page
; when run by an administrator). The uninstaller removes every file and
; registry key the setup wrote; the program's own undo journals under
; %LOCALAPPDATA%\Tolvane stay, as they are the user's.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Tolvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane"
!define SETTINGS_KEY "Software\Tolvane"
!define VERB "Tolvane.Attribute"
!define VERB_TEXT "Attribute und Datum mit Tolvane einstellen"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INIT_TEXT_ALLUSERSNOTPOSSIBLE "Für eine Installation für alle Benutzer sind Administratorrechte nötig."
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh

!include "${FILES}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tolvane.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

; No company and no copyright line: the version block needs neither.
!pragma warning disable 9100
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "${PRODUCT} ${VERSION} installieren"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"

Function .onInit
    !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Tolvane (Programm und Hilfe)" SecProgram
    SectionIn RO
    !insertmacro INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tolvane.exe" "" "$INSTDIR\tolvane.exe" 0

    WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tolvane.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Files and folders: Explorer starts one tolvane.exe per chosen entry, and
; each hands its entry to the one open window.
Section "Eintrag im Kontextmenü des Explorers" SecContextMenu
    WriteRegStr SHCTX "Software\Classes\*\shell\${VERB}" "" "${VERB_TEXT}"
    WriteRegStr SHCTX "Software\Classes\*\shell\${VERB}" "Icon" "$INSTDIR\tolvane.exe,0"
    WriteRegStr SHCTX "Software\Classes\*\shell\${VERB}\command" "" '"$INSTDIR\tolvane.exe" -- "%1"'
    WriteRegStr SHCTX "Software\Classes\Directory\shell\${VERB}" "" "${VERB_TEXT}"
    WriteRegStr SHCTX "Software\Classes\Directory\shell\${VERB}" "Icon" "$INSTDIR\tolvane.exe,0"
    WriteRegStr SHCTX "Software\Classes\Directory\shell\${VERB}\command" "" '"$INSTDIR\tolvane.exe" -- "%1"'
SectionEnd

; "Senden an" hands every chosen entry to one start. The folder is the
; installing user's own; the uninstaller finds the link by the value below.
Section /o "Eintrag unter „Senden an“" SecSendTo
    StrCpy $0 "$SENDTO\${PRODUCT}.lnk"
    CreateShortcut "$0" "$INSTDIR\tolvane.exe" "" "$INSTDIR\tolvane.exe" 0
    WriteRegStr SHCTX "${SETTINGS_KEY}" "SendToLink" "$0"
SectionEnd

Section "Uninstall"
    ReadRegStr $0 SHCTX "${SETTINGS_KEY}" "SendToLink"
    ${If} $0 != ""
        Delete "$0"
    ${EndIf}
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey SHCTX "Software\Classes\*\shell\${VERB}"
    DeleteRegKey SHCTX "Software\Classes\Directory\shell\${VERB}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
    DeleteRegKey SHCTX "${SETTINGS_KEY}"
    !insertmacro UNINSTALL_FILES
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
