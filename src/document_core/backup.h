#pragma once

// Backup generations: before a data file is replaced, the version on disk becomes generation
// 1 and every older generation moves up by one, beside the data file or in a backup folder.
// Nothing here asks or reports anything itself; what could not be done is told to the caller.

#include <cstdint>
#include <string>
#include <vector>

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

// The rotation of one save, made so that it can be undone until the save is through: the new
// first generation is made first (a link to the data file beside it, a copy in a backup
// folder), as a hidden work file; only when that worked do the generations move up, oldest
// first, the oldest of all to a hidden name; the new first generation comes last. Commit
// deletes the oldest for good; without it (the save failed) every generation goes back.
class TBackupRotation {
public:
    // `dataFile` is the file about to be replaced, which exists (links followed).
    TBackupRotation(const std::string& dataFile, const BackupPlace& place);
    ~TBackupRotation();
    TBackupRotation(const TBackupRotation&) = delete;
    TBackupRotation& operator=(const TBackupRotation&) = delete;

    // False when no backup could be made; then nothing has moved and Warning() says why.
    bool Run();
    void Commit();
    void Undo() noexcept;
    const std::string& Warning() const { return warning_; }

private:
    struct Move {
        std::string from;
        std::string to;
    };

    std::string Generation(std::int32_t n) const;
    bool Blocked();
    bool MakeFirst();
    bool Fail(const std::string& why);

    std::string dataFile_;
    std::string base_;
    BackupPlace place_;
    std::string folder_; // where the generations are, "" or ending in "/"
    std::string stem_;   // of the work files there
    std::string first_;  // the new first generation while it is hidden
    std::string gone_;   // the oldest generation on its way out
    std::vector<Move> moves_;
    bool committed_ = false;
    std::string warning_;
};
