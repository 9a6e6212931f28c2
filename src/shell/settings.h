#pragma once

// The settings file "cvcfg.ini": window geometry, backup options, the page-description
// option and the recent-files list, read once at start and written once at exit.

#include "os/types.h"
#include "shell/guard.h"

#include <cstdint>
#include <string>

class RecentFiles;

// What the settings file keeps, as the application holds it.
struct SettingsValues {
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
    LONG height = 0;
    std::int32_t generations = 4;
    bool useBackupPath = false;
    bool usePageDescription = false;
    std::string backupPath;
    // Section "Security".
    GuardOptions guard;
    // Days ahead that the expiry warning looks (0: off).
    std::int32_t expiryWarningDays = 7;
};

// "cvcfg.ini" beside the running program when this user may write there (a portable copy,
// the build tree), else in $XDG_CONFIG_HOME/corvane (~/.config/corvane by default).
std::string SettingsFilePath();
// The same rule for a given program file and environment values (null: not set).
std::string SettingsFilePathFor(const std::string& programFile, const char* configHome,
                                const char* home);

// Reads the file into values that hold the defaults; a missing or unreadable file leaves them.
// Every stored recent file goes to recent.AppendRecentFile.
void ReadSettingsFile(const std::string& fileName, SettingsValues& values, RecentFiles& recent);
// Pushes the document's name onto the recent list and writes everything into the file,
// keeping what else it holds. False (errno set) when the file could not be written.
bool WriteSettingsFile(const std::string& fileName, const SettingsValues& values,
                       RecentFiles& recent, const std::string& documentName);
