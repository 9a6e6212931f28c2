/*
 * Chooses where the settings file lives and carries the settings between it and the application's
 * values. Reading uses the values passed in as fallbacks for the numbers and flags, so they must
 * hold the defaults beforehand. Backup generations, warning days and the guard's times are clamped
 * on reading, whereas window geometry is taken as stored. Writing loads the existing file first,
 * changes the keys known here and saves the whole.
 */
#include "shell/settings.h"

#include "base/text.h"
#include "document_core/recent.h"
#include "os/files.h"
#include "shell/textinis.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kFileName = "cvcfg.ini";
constexpr const char* kWindow = "window";
constexpr const char* kBackup = "Backup";
constexpr const char* kRecentUse = "RecentUse";
constexpr const char* kReminders = "Reminders";
constexpr std::int32_t kMaxWarningDays = 365;
constexpr std::int32_t kMinGenerations = 4;
constexpr std::int32_t kMaxGenerations = 9;

// Numbering starts at 1, so the first entry is "RecentFile1"; reading and writing must both build
// their keys here to find each other's entries.
std::string RecentKey(int n) {
    return "RecentFile" + IntToStr(n);
}

constexpr const char* kSecurity = "Security";
constexpr std::int32_t kMostClipboardSeconds = 3600;
constexpr std::int32_t kMostLockMinutes = 1440;

// The limits apply after the fallback, so a number that is missing or cannot be parsed leaves the
// guard's own value, brought into range as well. A stored ClipboardSeconds of 5000 becomes 3600,
// and -1 becomes 0.
void ReadSecuritySection(const TTextIniFile& ini, GuardOptions& guard) {
    guard.clipboardSeconds =
        std::clamp(ini.ReadNumber(kSecurity, "ClipboardSeconds", guard.clipboardSeconds), 0,
                   kMostClipboardSeconds);
    guard.lockMinutes = std::clamp(ini.ReadNumber(kSecurity, "LockMinutes", guard.lockMinutes), 0,
                                   kMostLockMinutes);
    guard.lockWithScreen = ini.ReadFlag(kSecurity, "LockWithScreen", guard.lockWithScreen);
}

void WriteSecuritySection(TTextIniFile& ini, const GuardOptions& guard) {
    ini.WriteNumber(kSecurity, "ClipboardSeconds", guard.clipboardSeconds);
    ini.WriteNumber(kSecurity, "LockMinutes", guard.lockMinutes);
    ini.WriteFlag(kSecurity, "LockWithScreen", guard.lockWithScreen);
}

} // namespace

// The first folder that qualifies wins: the program's own if writable, then configHome, then
// ".config" under home. With a read-only program folder and configHome "/data/cfg" the result is
// "/data/cfg/corvane/cvcfg.ini". If neither variable is absolute, the program's folder is returned
// even though it failed the test. Nothing is created here; WriteSettingsFile makes the folder.
std::string SettingsFilePathFor(const std::string& programFile, const char* configHome,
                                const char* home) {
    const std::string programFolder = ExtractFilePath(programFile);
    if (IsWritableDirectory(programFolder)) {
        return programFolder + kFileName;
    }
    // Relative values are to be ignored, as the base directory rules say.
    std::string base;
    if (configHome != nullptr && configHome[0] == '/') {
        base = configHome;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else {
        return programFolder + kFileName; // nowhere better to look
    }
    // The base starts with "/" on both ways here, so it is not empty and back() is valid.
    if (base.back() != '/') {
        base += '/';
    }
    return base + "corvane/" + kFileName;
}

std::string SettingsFilePath() {
    return SettingsFilePathFor(ProgramFileName(), std::getenv("XDG_CONFIG_HOME"),
                               std::getenv("HOME"));
}

void ReadSettingsFile(const std::string& fileName, SettingsValues& values, RecentFiles& recent) {
    const TTextIniFile ini(fileName);
    values.x = ini.ReadNumber(kWindow, "x", values.x);
    values.y = ini.ReadNumber(kWindow, "y", values.y);
    values.width = ini.ReadNumber(kWindow, "Width", values.width);
    values.height = ini.ReadNumber(kWindow, "Height", values.height);
    values.generations = std::clamp(ini.ReadNumber(kBackup, "Generation", values.generations),
                                    kMinGenerations, kMaxGenerations);
    values.useBackupPath = ini.ReadFlag(kBackup, "isUsePath", values.useBackupPath);
    values.usePageDescription = ini.ReadFlag(kBackup, "isUseStatus", values.usePageDescription);
    values.backupPath = ini.ReadText(kBackup, "path", "");
    values.expiryWarningDays =
        std::clamp(ini.ReadNumber(kReminders, "ExpiryWarningDays", values.expiryWarningDays), 0,
                   kMaxWarningDays);
    // An empty slot is skipped rather than ending the loop, so entries after a gap in the
    // numbering are still read.
    for (int n = 1; n <= RecentFiles::kCapacity; ++n) {
        const std::string name = ini.ReadText(kRecentUse, RecentKey(n), "");
        if (!name.empty()) {
            recent.AppendRecentFile(name);
        }
    }
    ReadSecuritySection(ini, values.guard);
}

bool WriteSettingsFile(const std::string& fileName, const SettingsValues& values,
                       RecentFiles& recent, const std::string& documentName) {
    // The folder outside the program's is ours to make.
    CreateDirectories(ExtractFilePath(ExpandFileName(fileName)));
    // The constructor reads the present file, which is how sections and keys unknown to this
    // function survive the save.
    TTextIniFile ini(fileName);
    ini.WriteNumber(kWindow, "x", values.x);
    ini.WriteNumber(kWindow, "y", values.y);
    ini.WriteNumber(kWindow, "Width", values.width);
    ini.WriteNumber(kWindow, "Height", values.height);
    ini.WriteNumber(kBackup, "Generation", values.generations);
    ini.WriteFlag(kBackup, "isUsePath", values.useBackupPath);
    ini.WriteFlag(kBackup, "isUseStatus", values.usePageDescription);
    // An empty path removes the key from the file, and reading then yields an empty path again.
    ini.WriteText(kBackup, "path", values.backupPath);
    ini.WriteNumber(kReminders, "ExpiryWarningDays", values.expiryWarningDays);
    // The document's name must be pushed before the loop, or the list written would lack the file
    // just in use.
    recent.PushRecentFile(documentName);
    for (int n = 1; n <= recent.Count(); ++n) {
        ini.WriteText(kRecentUse, RecentKey(n), recent.Entry(n));
    }
    WriteSecuritySection(ini, values.guard);
    return ini.Save();
}
