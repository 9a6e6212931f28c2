#include "os/replace.h"

#include "base/exception.h"
#include "base/text.h"
#include "os/random.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Leaves room in a file name for the dot, the kind and the suffix.
constexpr std::size_t kStemKept = 200;
constexpr std::size_t kSuffixLength = 6;
constexpr char kSuffixAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char* const kWorkKinds[] = {"new", "old", "gone"};

std::string Reason(int error) {
    return std::strerror(error);
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "something other than a file";
}

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// A folder that takes no new file: the file itself may be writable, but writing over it in
// place is what loses files when anything fails.
EFileError UnsafeFolder(const std::string& target, int error) {
    const std::string why = "no new file can be made in its folder (" + Reason(error) + ")";
    return EFileError(
        Quoted(target) + " cannot be saved safely: " + why +
            ", and writing over the file in place could lose it. Nothing was written.",
        error);
}

// Unlinks a work file; once more when the first try fails, as a transient error would.
void RemoveWorkFile(const std::string& name) {
    if (!name.empty() && !fileio::Unlink(name) && errno != ENOENT) {
        fileio::Unlink(name);
    }
}

bool IsWorkFileOf(const std::string& entry, const std::string& stem) {
    const std::string start = "." + stem.substr(0, kStemKept) + ".";
    if (entry.compare(0, start.size(), start) != 0) {
        return false;
    }
    const std::string rest = entry.substr(start.size());
    for (const char* kind : kWorkKinds) {
        const std::size_t n = std::strlen(kind);
        if (rest.size() == n + 1 + kSuffixLength && rest.compare(0, n, kind) == 0 &&
            rest[n] == '-' && rest.find_first_not_of(kSuffixAlphabet, n + 1) == std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string FollowLinks(const std::string& name) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::vector<char> buffer(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            return std::string();
        }
        if (std::size_t(n) == buffer.size()) {
            errno = ENAMETOOLONG; // grew while it was read
            return std::string();
        }
        const std::string to(buffer.data(), std::size_t(n));
        path = to.empty() || to[0] == '/' ? to : ExtractFilePath(path).append(to);
    }
    errno = ELOOP;
    return std::string();
}

std::string WorkFileName(const std::string& folder, const std::string& stem, const char* kind) {
    unsigned char random[kSuffixLength];
    GetRandomBytes(random, sizeof random);
    std::string suffix;
    for (const unsigned char r : random) {
        suffix += kSuffixAlphabet[r % (sizeof kSuffixAlphabet - 1)];
    }
    return folder + "." + stem.substr(0, kStemKept) + "." + kind + "-" + suffix;
}

void RemoveStaleWorkFiles(const std::string& folder, const std::string& stem) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsWorkFileOf(entry->d_name, stem)) {
            stale.push_back(folder + entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        // Only what this user's runs leave: plain files of this user.
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
            RemoveWorkFile(name);
        }
    }
}

// The new content on its way to the file: hashed for the stamp as it goes, and sent on to the
// disk in pieces while the rest is made, so that the final flush has little left to wait for.
class TFileReplacement::ContentStream : public TStream {
public:
    ContentStream(fileio::File& file, const std::string& target) : file_(file), target_(target) {}

    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (count <= 0) {
            return 0;
        }
        if (!file_.WriteAll(buffer, std::size_t(count))) {
            throw EFWriteError(target_, errno);
        }
        hash_.Add(buffer, std::size_t(count));
        written_ += count;
        if ((pending_ += count) >= kStartSyncBytes) {
            // Only a hint: file systems that cannot take it leave everything to the flush.
            ::sync_file_range(file_.Descriptor(), synced_, pending_, SYNC_FILE_RANGE_WRITE);
            synced_ += pending_;
            pending_ = 0;
        }
        return count;
    }
    // The content is written in one pass: the position is always its end.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override {
        const std::int64_t base = origin == SeekOrigin::Begin ? 0 : written_;
        return base + offset == written_ ? written_ : -1;
    }
    std::int64_t Size() override { return written_; }
    std::uint64_t Hash() const { return hash_.Value(); }

private:
    static constexpr std::int64_t kStartSyncBytes = 4 << 20;
    fileio::File& file_;
    const std::string& target_;
    TContentHash hash_;
    std::int64_t written_ = 0;
    std::int64_t synced_ = 0;
    std::int64_t pending_ = 0;
};

TFileReplacement::TFileReplacement(const std::string& name, const Options& options) {
    target_ = FollowLinks(name);
    if (target_.empty()) {
        throw EFCreateError(name, errno);
    }
    folder_ = ExtractFilePath(target_);
    stem_ = ExtractFileName(target_);
    if (::stat(target_.c_str(), &old_) == 0) {
        exists_ = true;
        if (!S_ISREG(old_.st_mode)) {
            throw EFileError("Cannot save to " + Quoted(name) + ": it is " + KindOf(old_.st_mode) +
                                 ", not a regular file.",
                             EINVAL);
        }
    } else if (errno != ENOENT) {
        throw EFCreateError(name, errno);
    }
    if (options.lock) {
        Lock(options);
    }
    try {
        RemoveStaleWorkFiles(folder_, stem_);
        CreateNewFile(options);
        content_ = std::make_unique<ContentStream>(file_, target_);
    } catch (...) {
        // No destructor runs for an object that was never made.
        Unlock();
        throw;
    }
}

TFileReplacement::~TFileReplacement() {
    if (!placed_) {
        file_.Close();
        RemoveWorkFile(named_);
    }
    file_.Close();
    Unlock();
}

TStream& TFileReplacement::Content() {
    return *content_;
}

void TFileReplacement::Lock(const Options& options) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(options.lockWaitMilliseconds);
    lockName_ = folder_ + "." + stem_.substr(0, kStemKept) + ".lock";
    for (;;) {
        fileio::File lock = fileio::File::Open(lockName_, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
        if (!lock.IsOpen()) {
            const int error = errno;
            if (IsPermissionError(error)) {
                throw UnsafeFolder(target_, error);
            }
            throw EFCreateError(target_, error);
        }
        bool retried = false;
        while (!lock.TryLock()) {
            const int error = errno;
            if (error != EWOULDBLOCK) {
                // Once more, as after a passing error; the name cannot go (another may hold it).
                if (!retried) {
                    retried = true;
                    continue;
                }
                throw EFileError("Cannot lock " + Quoted(lockName_) + ". " + Reason(error), error);
            }
            if (Clock::now() >= deadline) {
                throw EFileError(Quoted(target_) + " is being saved by another program; nothing "
                                                   "was written. Try again when it is done.",
                                 error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Whoever held it before may have removed the name on leaving: a lock on a file
        // that is no longer there locks nothing, so take the one that is.
        struct stat held {};
        struct stat named {};
        if (::fstat(lock.Descriptor(), &held) == 0 && ::stat(lockName_.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            lock_ = std::move(lock);
            return;
        }
    }
}

void TFileReplacement::Unlock() noexcept {
    if (lock_.IsOpen()) {
        // The name goes while the lock is held, so that no one waits on a file about to go.
        RemoveWorkFile(lockName_);
        lock_.Close();
    }
}

void TFileReplacement::CreateNewFile(const Options& options) {
    const std::string folder = folder_.empty() ? "." : folder_;
    file_ = fileio::File::Open(folder, O_TMPFILE | O_RDWR, options.mode);
    int error = errno;
    if (!file_.IsOpen() && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)) {
        // A file system without unnamed files: a named, hidden one, which an interrupted run
        // leaves for the next one to remove.
        for (int tries = 0; tries < 16 && !file_.IsOpen(); ++tries) {
            named_ = WorkFileName(folder_, stem_, "new");
            file_ =
                fileio::File::Open(named_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, options.mode);
            error = errno;
            if (!file_.IsOpen()) {
                named_.clear();
                if (error != EEXIST) {
                    break;
                }
            }
        }
    }
    if (file_.IsOpen()) {
        return;
    }
    if (IsPermissionError(error)) {
        throw UnsafeFolder(target_, error);
    }
    throw EFCreateError(target_, error);
}

void TFileReplacement::Finish() {
    if (!file_.Sync()) {
        throw EFWriteError(target_, errno);
    }
    if (exists_ && (old_.st_uid != ::geteuid() || old_.st_gid != ::getegid())) {
        // Saving another user's file (as root, or in a shared group) keeps it theirs.
        if (!file_.Chown(old_.st_uid, old_.st_gid)) {
            const int error = errno;
            if (error != EPERM || ::geteuid() == 0) {
                throw EFileError("Cannot give the new " + Quoted(target_) +
                                     " the owner of the old one. " + Reason(error),
                                 error);
            }
            // Without the privilege to give a file away: the group at least, when this user is
            // in it.
            file_.Chown(uid_t(-1), old_.st_gid);
        }
    }
    while (named_.empty()) {
        const std::string name = WorkFileName(folder_, stem_, "new");
        if (file_.LinkAs(name)) {
            named_ = name;
        } else if (errno != EEXIST) {
            throw EFCreateError(target_, errno);
        }
    }
}

void TFileReplacement::Place() {
    if (!fileio::Rename(named_, target_, true)) {
        const int error = errno;
        throw EFileError("Cannot replace file " + Quoted(target_) + ". " + Reason(error), error);
    }
    placed_ = true;
    if (!fileio::SyncFolder(folder_)) {
        warning_ = "The system could not confirm that " + Quoted(target_) + " is on the disk. " +
                   Reason(errno);
    }
    stamp_ = StampOfOpenFile(file_.Descriptor(), content_->Hash());
    // Its content is on the disk already: what closing reports changes nothing.
    file_.Close();
}
