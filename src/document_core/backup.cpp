#include "document_core/backup.h"

#include "base/text.h"
#include "os/fileio.h"
#include "os/files.h"
#include "os/replace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::int32_t BackupGenerations = 4;

namespace {

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// What lies at a generation's name: nothing, something a rotation may move (a file or a link),
// or something in its way.
enum class Slot { Empty, Movable, InTheWay };

Slot SlotAt(const std::string& name, mode_t& mode) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        return Slot::Empty;
    }
    mode = st.st_mode;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? Slot::Movable : Slot::InTheWay;
}

// A copy of `from` as the new file `to`, on the disk, owner-only and the source's owner's
// where that can be given; false with errno set (and nothing left) when it fails.
bool CopyToNewFile(const std::string& from, const std::string& to) {
    fileio::File in = fileio::File::Open(from, O_RDONLY);
    if (!in.IsOpen()) {
        return false;
    }
    fileio::File out = fileio::File::Open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!out.IsOpen()) {
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = in.Read(buffer, sizeof buffer);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!out.WriteAll(buffer, std::size_t(n))) {
            ok = false;
            break;
        }
    }
    struct stat st {};
    if (ok && ::fstat(in.Descriptor(), &st) == 0 &&
        (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        out.Chown(st.st_uid, st.st_gid); // a copy that stays this user's is still safe
    }
    ok = ok && out.Sync();
    ok = out.Close() && ok;
    if (!ok) {
        const int error = errno;
        fileio::Unlink(to);
        errno = error;
    }
    return ok;
}

const char* KindOf(mode_t mode) {
    return S_ISDIR(mode) ? "a folder" : "not a file";
}

} // namespace

std::string BackupBaseName(const std::string& dataFile) {
    return dataFile.substr(0, dataFile.size() - ExtractFileExt(dataFile).size());
}

std::string BackupFileName(const std::string& baseName, std::int32_t generation,
                           const BackupPlace& place) {
    std::string name = baseName;
    if (place.useFolder) {
        name = ExtractFileName(baseName);
        if (!place.folder.empty()) {
            name = (place.folder.back() == '/' ? place.folder : place.folder + "/") + name;
        }
    }
    return name + ".BK" + IntToStr(generation);
}

TBackupRotation::TBackupRotation(const std::string& dataFile, const BackupPlace& place)
    : dataFile_(dataFile), base_(BackupBaseName(dataFile)), place_(place) {
    folder_ = ExtractFilePath(Generation(1));
    // Beside the data file the work files are the data file's; in a folder of their own
    // they are named after the generations.
    stem_ = place_.useFolder ? ExtractFileName(base_) + ".BK" : ExtractFileName(dataFile_);
}

TBackupRotation::~TBackupRotation() {
    if (!committed_) {
        Undo();
    }
}

std::string TBackupRotation::Generation(std::int32_t n) const {
    return BackupFileName(base_, n, place_);
}

bool TBackupRotation::Fail(const std::string& why) {
    warning_ = Quoted(dataFile_) + " was saved, but no backup of its previous version could be " +
               "made: " + why;
    return false;
}

// Whether something that is no file stands where a generation has to go.
bool TBackupRotation::Blocked() {
    // The new first generation needs the first place; each generation that moves, the next.
    bool moving = true;
    for (std::int32_t n = 1; n <= place_.generations + 1; ++n) {
        mode_t mode = 0;
        const Slot slot = SlotAt(Generation(n), mode);
        if (slot == Slot::InTheWay && moving) {
            Fail(Quoted(Generation(n)) + " is " + KindOf(mode) + ".");
            return true;
        }
        moving = slot == Slot::Movable;
    }
    return false;
}

bool TBackupRotation::MakeFirst() {
    first_ = WorkFileName(folder_, stem_, place_.useFolder ? "new" : "old");
    if (!place_.useFolder && fileio::Link(dataFile_, first_)) {
        return true;
    }
    // A folder of its own (perhaps on another disk), or a file system without links: a copy.
    if (CopyToNewFile(dataFile_, first_)) {
        return true;
    }
    const int error = errno;
    first_.clear();
    return Fail("Cannot write file " + Quoted(Generation(1)) + ". " + std::strerror(error));
}

bool TBackupRotation::Run() {
    if (place_.useFolder) {
        const std::string folder = folder_.empty() ? "." : folder_;
        if (!DirectoryExists(folder)) {
            return Fail("the backup folder " + Quoted(place_.folder) + " is not there.");
        }
        RemoveStaleWorkFiles(folder_, stem_);
    }
    if (Blocked() || !MakeFirst()) {
        return false;
    }
    const std::int32_t oldest = place_.generations + 1;
    mode_t mode = 0;
    std::vector<Move> plan;
    if (SlotAt(Generation(oldest), mode) == Slot::Movable) {
        gone_ = WorkFileName(folder_, stem_, "gone");
        plan.push_back({Generation(oldest), gone_});
    }
    for (std::int32_t n = place_.generations; n >= 1; --n) {
        if (SlotAt(Generation(n), mode) == Slot::Movable) {
            plan.push_back({Generation(n), Generation(n + 1)});
        }
    }
    plan.push_back({first_, Generation(1)});
    for (const Move& move : plan) {
        if (!fileio::Rename(move.from, move.to, false)) {
            const int error = errno;
            Undo();
            return Fail("Cannot rename " + Quoted(move.from) + " to " + Quoted(move.to) + ". " +
                        std::strerror(error));
        }
        moves_.push_back(move);
    }
    // Beside the data file, the sync after the data file's own rename takes these along; a
    // folder of its own must have them on the disk before the old version leaves the data
    // file's place.
    if (place_.useFolder && !fileio::SyncFolder(folder_)) {
        const int error = errno;
        Undo();
        return Fail("Cannot write folder " + Quoted(place_.folder) + ". " + std::strerror(error));
    }
    return true;
}

void TBackupRotation::Commit() {
    committed_ = true;
    first_.clear();
    // Left on the disk by a crash before this is on it, the oldest goes at the next save.
    if (!gone_.empty() && !fileio::Unlink(gone_) && errno != ENOENT) {
        fileio::Unlink(gone_); // once more, as after a passing error
    }
}

void TBackupRotation::Undo() noexcept {
    for (auto move = moves_.rbegin(); move != moves_.rend(); ++move) {
        if (!fileio::Rename(move->to, move->from, false) && errno != ENOENT) {
            fileio::Rename(move->to, move->from, false); // once more, as after a passing error
        }
    }
    if (!moves_.empty()) {
        fileio::SyncFolder(folder_);
    }
    moves_.clear();
    // The new first generation is back at its hidden name, if it ever left it.
    if (!first_.empty() && !fileio::Unlink(first_) && errno != ENOENT) {
        fileio::Unlink(first_);
    }
    first_.clear();
    gone_.clear();
}
