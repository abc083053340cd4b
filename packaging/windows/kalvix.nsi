; The Windows installer of Kalvix Renamer, made by make-packages.sh:
;   makensis -DVERSION=X.Y.Z -DINPUT=DIR -DOUTFILE=SETUP.EXE kalvix.nsi
; where DIR holds kalvix.exe and README.txt.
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

!define NAME "Kalvix Renamer"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KalvixRenamer"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ManifestDPIAware true

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
    ; For every user, as the program and its registry key are.
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${INPUT}/kalvix.exe"
    File "${INPUT}/README.txt"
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

; Removes what the installer put there and nothing else: a folder that holds anything
; more is left.
Section Uninstall
    SetShellVarContext all
    Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
    Delete "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk"
    RMDir "$SMPROGRAMS\${NAME}"

    Delete "$INSTDIR\kalvix.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
