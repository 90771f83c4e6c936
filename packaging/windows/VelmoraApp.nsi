; The Windows installer of VelmoraApp, made by `scripts/windows package`, which passes
; VERSION, STAGE (the folder to install), FILES (the uninstaller's list of them), ICON, OUTFILE.
;
; Per user, no administrator: %LOCALAPPDATA%\Programs\VelmoraApp, a Start-menu entry and an
; entry in the user's list of installed programs. The uninstaller removes exactly what was
; installed; each user's settings (%LOCALAPPDATA%\VelmoraApp\connect_p.ini) stay.
; "setup.exe /S" installs silently, "Uninstall.exe /S" removes silently.

; 64-bit, as the program is (and Wine here runs 64-bit programs alone).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoraApp"

Name "VelmoraApp ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\VelmoraApp"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "VelmoraApp"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "VelmoraApp setup"
VIAddVersionKey "CompanyName" "VelmoraApp team"
VIAddVersionKey "LegalCopyright" "VelmoraApp team"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "VelmoraApp"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\VelmoraApp.lnk" "$INSTDIR\VelmoraApp.exe" "" "$INSTDIR\VelmoraApp.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "VelmoraApp"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "VelmoraApp team"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\VelmoraApp.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\VelmoraApp.lnk"
!include "${FILES}"
  RMDir /r "$INSTDIR\fontcache" ; fontconfig's cache of the installed fonts (etc\fonts\fonts.conf)
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
