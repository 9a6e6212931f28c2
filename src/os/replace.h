#pragma once

// Replacing a file's content so that nothing is lost whatever fails: the new content goes to a
// new file in the same folder, unnamed until it is complete and on the disk, and then takes
// the old file's place in one rename. A crash at any moment leaves the old file or the new
// one; the only names a crash can leave are hidden work files of a fixed form, which the next
// replacement of the same file removes. Every step goes through the operations of fileio.h.

#include "base/stream.h"
#include "os/fileio.h"
#include "os/filestamp.h"

#include <memory>
#include <string>
#include <sys/stat.h>

// The file a name stands for once symbolic links are followed (relative ones against the link's
// own folder); the name itself when it is no link. A link to nothing gives the name it points
// to. Empty, with errno set, for a loop or an unreadable link.
std::string FollowLinks(const std::string& name);

// A hidden work file's name in `folder` (empty: the current one, else ending in "/"), made
// from `stem` and `kind` ("new", "old" or "gone") and a random suffix: ".STEM.KIND-XXXXXX".
std::string WorkFileName(const std::string& folder, const std::string& stem, const char* kind);
// Removes the work files of that stem that interrupted runs of this user left in the folder.
void RemoveStaleWorkFiles(const std::string& folder, const std::string& stem);

class TFileReplacement {
public:
    struct Options {
        // Serialises with other programs replacing the same file, by a lock file beside it
        // (".NAME.lock", owner-only, there only while a replacement runs).
        bool lock = true;
        int lockWaitMilliseconds = 10000;
        mode_t mode = 0600;
    };

    // Follows links from `name` to the file to replace, refuses anything there that is not a
    // regular file, takes the lock, removes stale work files beside it and makes the new,
    // still unnamed file. Raises EFileError (EFCreateError when the new file cannot be made).
    TFileReplacement(const std::string& name, const Options& options);
    // Leaves nothing of an unfinished replacement behind and releases the lock.
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // The file replaced, links followed, and what is there now (if anything).
    const std::string& Target() const { return target_; }
    const std::string& Folder() const { return folder_; }
    const std::string& Stem() const { return stem_; }
    bool TargetExists() const { return exists_; }
    const struct stat& TargetStatus() const { return old_; }

    // Where the new content goes; a failure raises EFWriteError naming the target.
    TStream& Content();
    // The content is complete: on the disk, with the old file's owner and group, and named
    // (hidden) beside the target. Raises EFWriteError or EFileError.
    void Finish();
    // The new file takes the target's place in one step; raises EFileError and then the target
    // is as it was. Afterwards the new file's stamp, and why its place could not be confirmed
    // on the disk (empty when it was).
    void Place();
    const FileStamp& Stamp() const { return stamp_; }
    const std::string& Warning() const { return warning_; }

private:
    class ContentStream;

    void Lock(const Options& options);
    void Unlock() noexcept;
    void CreateNewFile(const Options& options);

    std::string target_;
    std::string folder_;
    std::string stem_;
    bool exists_ = false;
    struct stat old_ {};
    fileio::File lock_;
    std::string lockName_;
    fileio::File file_;
    std::string named_; // the new file's hidden name, once it has one
    bool placed_ = false;
    std::unique_ptr<ContentStream> content_;
    FileStamp stamp_;
    std::string warning_;
};
