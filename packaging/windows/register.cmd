@echo off
rem Registers this folder as the Sylvara installation and lists the screensaver (run as administrator).
reg add "HKLM\Software\Tavrix\Sylvara\Settings" /v Path /t REG_SZ /d "%~dp0\" /f /reg:64 || goto failed
copy /y "%~dp0Sylvara.scr" "%SystemRoot%\System32\Sylvara.scr" || goto failed
echo Sylvara is installed: choose it in the Screen Saver settings.
exit /b 0
:failed
echo Could not register Sylvara: run this file as administrator.
exit /b 1
