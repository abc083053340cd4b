; The Windows installer of Kalvix Renamer, made by make-packages.sh:
;   makensis -DVERSION=X.Y.Z -DINPUT=DIR -DOUTFILE=SETUP.EXE kalvix.nsi
; where DIR holds kalvix.exe, README.txt and LICENSE.txt.
Unicode true
Target amd64-unicode

!ifndef VERSION
    !error "VERSION is not defined"
!endif
!ifndef INPUT
    !error "INPUT is not defined"
!endif
!ifndef OUTFILE
    !error "OUTFILE is not defined"
!endif

!include LogicLib.nsh
!include WinMessages.nsh
!include StrFunc.nsh
${Using:StrFunc} StrStr
${Using:StrFunc} UnStrRep

!define NAME "Kalvix Renamer"
; The system's PATH, which every new console and program sees.
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KalvixRenamer"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true

LicenseData "${INPUT}/LICENSE.txt"
LicenseForceSelection off

Page license
Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Kalvix Renamer" SectionProgram
    SectionIn RO
    ; For every user, as the program and its registry key are.
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${INPUT}/kalvix.exe"
    File "${INPUT}/README.txt"
    File "${INPUT}/LICENSE.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${NAME}"
    CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\kalvix.exe"
    CreateShortcut "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk" "$INSTDIR\Uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "Kalvix Renamer developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\kalvix.exe"
    ; The uninstaller is all there is: no Modify or Repair button.
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
SectionEnd

; NSIS reads at most NSIS_MAX_STRLEN characters of a value: a PATH that long is left as it
; is, since writing back what was read would cut it.
Section "Add the program's folder to the system PATH" SectionPath
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" Path
    StrLen $1 $0
    ${If} $1 >= ${NSIS_MAX_STRLEN}
        DetailPrint "The system PATH is too long to be changed here; $INSTDIR is not on it."
        Return
    ${EndIf}
    ${StrStr} $2 ";$0;" ";$INSTDIR;"
    ${If} $2 == ""
        ${If} $0 == ""
            StrCpy $0 "$INSTDIR"
        ${Else}
            StrCpy $0 "$0;$INSTDIR"
        ${EndIf}
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" Path $0
        ; The uninstaller takes off only what the installer put on.
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" AddedToPath 1
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
SectionEnd

; Removes what the installer put there and nothing else: a folder that holds anything
; more is left.
Section Uninstall
    SetShellVarContext all
    ; A running program cannot be removed: nothing is, until it has been closed. A silent
    ; uninstall fails instead, with exit code 2.
    ${Do}
        ClearErrors
        Delete "$INSTDIR\kalvix.exe"
        ${IfNot} ${Errors}
        ${OrIfNot} ${FileExists} "$INSTDIR\kalvix.exe"
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "${NAME} is running. Close it, then choose Retry." /SD IDCANCEL IDRETRY retry
        ; Quit, as Abort would end a silent uninstall with success.
        SetErrorLevel 2
        Quit
        retry:
    ${Loop}

    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" AddedToPath
    ${If} $0 == 1
        ReadRegStr $1 HKLM "${ENVIRONMENT_KEY}" Path
        StrLen $2 $1
        ${If} $2 < ${NSIS_MAX_STRLEN}
            ${UnStrRep} $1 ";$1;" ";$INSTDIR;" ";"
            ; Without the separators added around it.
            StrCpy $1 $1 "" 1
            StrCpy $1 $1 -1
            WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" Path $1
            SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
        ${EndIf}
    ${EndIf}
    Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
    Delete "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk"
    RMDir "$SMPROGRAMS\${NAME}"

    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
