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

  ; Fontconfig (Pango's fonts for the PDF text) reads etc\fonts\fonts.conf beside its DLL: the
  ; fonts installed here, and its cache in this folder, so the uninstaller takes that away too.
  CreateDirectory "$INSTDIR\etc\fonts"
  FileOpen $0 "$INSTDIR\etc\fonts\fonts.conf" w
  FileWrite $0 '<?xml version="1.0"?>$\r$\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">$\r$\n<fontconfig>$\r$\n'
  FileWrite $0 '  <dir>$INSTDIR\fonts</dir>$\r$\n  <cachedir>$INSTDIR\fontcache</cachedir>$\r$\n</fontconfig>$\r$\n'
  FileClose $0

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
  Delete "$INSTDIR\etc\fonts\fonts.conf"
  RMDir "$INSTDIR\etc\fonts"
  RMDir "$INSTDIR\etc"
  RMDir /r "$INSTDIR\fontcache"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
