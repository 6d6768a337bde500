@echo off
rem Starts the sample application with the settings next to it.
setlocal
set APP_HOME=%~dp0..
java -Dapp.config="%APP_HOME%\config\settings.ini" -cp "%APP_HOME%\lib\*" com.example.sample.Main %*
