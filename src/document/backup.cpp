/*
 * Names backup files and moves their generations up by one before a data file is replaced.
 */
#include "document/backup.h"

#include "base/text.h"
#include "os/files.h"

std::int32_t BackupGenerations = 4;

std::string BackupBaseName(const std::string& dataFile) {
    return dataFile.substr(0, dataFile.size() - ExtractFileExt(dataFile).size());
}

std::string BackupFileName(const std::string& baseName, std::int32_t generation,
                           const BackupPlace& place) {
    std::string name = baseName;
    if (place.useFolder) {
        name = ExtractFileName(baseName);
        if (!place.folder.empty()) {
            // With folder "/b", base "/home/u/a" and generation 2 this gives "/b/a.BK2".
            name = (place.folder.back() == '/' ? place.folder : place.folder + "/") + name;
        }
    }
    return name + ".BK" + IntToStr(generation);
}

std::string RotateBackups(const std::string& dataFile, const BackupPlace& place) {
    const std::string base = BackupBaseName(dataFile);
    std::string movedTo;
    // Going down frees each name before it is needed. With 4 generations, .BK4 becomes .BK5, then
    // .BK3 becomes .BK4, and at 0 the data file becomes .BK1; going up would overwrite files not
    // yet moved.
    for (std::int32_t n = place.generations; n >= 0; --n) {
        const std::string source = n == 0 ? dataFile : BackupFileName(base, n, place);
        if (!FileExists(source)) {
            continue;
        }
        const std::string from = ExpandFileName(source);
        const std::string to = ExpandFileName(BackupFileName(base, n + 1, place));
        if (n == place.generations && FileExists(to)) {
            DeleteFile(to);
        }
        // With a folder in use the data file is copied and stays in place, so movedTo remains
        // empty.
        if (n == 0 && place.useFolder) {
            CopyFile(from, to);
        } else if (RenameFile(from, to) && n == 0) {
            movedTo = to;
        }
    }
    return movedTo;
}
