#pragma once

// Backup generations: before a data file is replaced, the version on disk becomes generation
// 1 and every older generation moves up by one, beside the data file or in a backup folder.
// Nothing here asks or reports anything; a step that fails is skipped.

#include <cstdint>
#include <string>

// The application-wide number of generations kept (4 to 9; the settings hold it there). After
// enough saves there are BackupGenerations + 1 backup files.
extern std::int32_t BackupGenerations;

struct BackupPlace {
    std::int32_t generations = 4;
    bool useFolder = false;
    std::string folder;
};

// The data file's name without its extension (from the last "." of its final component on).
std::string BackupBaseName(const std::string& dataFile);
// Generation n: the base name, ".BK" and n; in the folder (by the base name's final component)
// when one is in use. An empty folder is the current directory.
std::string BackupFileName(const std::string& baseName, std::int32_t generation,
                           const BackupPlace& place);

// Rotates the generations of `dataFile`, which exists: from the highest generation down, each
// is renamed one up (the one at generations + 1 is deleted first, so that it gives way); last,
// the data file itself is renamed to generation 1, or copied there (owner-only, on the disk
// before this returns) when a folder is in use. Gives the name the data file was renamed to,
// empty when it stays where it was.
std::string RotateBackups(const std::string& dataFile, const BackupPlace& place);
