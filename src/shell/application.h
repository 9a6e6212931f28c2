#pragma once

// The application: its one-time values, the start sequence, the message loop and the end.

#include "pm/types.h"

#include <string>
#include <vector>

class CvPageManegerClass;
class CvXMLDocClass;

// The application-wide values, one of each, alive for the whole run.
struct ApplicationValues {
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND notebook = NULLHANDLE;
    CvPageManegerClass* pageManager = nullptr;
    std::string commandLineFile;
    // The application's own program, started for a second window.
    std::string programFile;
    std::string settingsFile;
    // The main frame's place, desktop pixels from the lower left.
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
    LONG height = 0;
};
ApplicationValues& Application();

// Shorthands for the commands.
CvPageManegerClass& PageManager();
CvXMLDocClass& Document();
HWND MainFrame();
HWND MainClient();

// Each module's one-time start-up, in the order the modules depend on each other.
void InitializeModules();

// Where the application finds itself: its own program file and its settings file.
struct ApplicationPaths {
    std::string programFile;
    std::string settingsFile;
};
// The running program and the settings file beside it (or in the user's configuration).
ApplicationPaths DefaultApplicationPaths();

// The start sequence up to the message loop, for the command line's arguments (the first is
// the program's name). False when the program must end at once with `exitCode`.
bool StartApplication(const std::vector<std::string>& arguments, const ApplicationPaths& paths,
                      int& exitCode);
// Runs until WM_QUIT.
void RunMessageLoop();
// Destroys the main window, the page manager and leaves the window system.
void ShutdownApplication();

// The whole process: start, loop, end. Gives the exit code.
int CorvaneMain(int argc, char** argv);

// The settings file, read once at start and written once at the end.
void ReadSettings();
void WriteSettings();
