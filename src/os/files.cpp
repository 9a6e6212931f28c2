/*
 * Tests, creates, copies and renames files by name, and turns relative names into absolute ones.
 * The renames go through fileio and so obey its fault hook; the other operations call the system
 * directly. Nothing is stored here, but results depend on the process's current directory and
 * umask. DosQueryPathInfo relies on ExpandFileName, which takes its starting point from
 * GetCurrentDir.
 */
#include "os/files.h"

#include "os/fileio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool FileExists(const std::string& name) {
    struct stat st {};
    // stat follows symbolic links, so a link whose target is gone counts as absent, as does a name
    // that may not be examined.
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& name) {
    return ::unlink(name.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return fileio::Rename(from, to, false);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    return fileio::Rename(from, to, true);
}

bool CopyFile(const std::string& from, const std::string& to, bool replace) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat st {};
    // A folder can be opened for reading, so the type is checked here, before the target is
    // created or emptied.
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        errno = EISDIR;
        return false;
    }
    // O_EXCL lets the system test for an existing target and create the file in one step, leaving
    // no gap between the two.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
    const int out = ::open(to.c_str(), flags, 0600);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        // A write may take less than asked: of 65536 bytes with 40000 taken, the next round writes
        // 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) {
            break;
        }
    }
    const int saved = errno;
    // The calls stand to the left of `ok` so that && cannot skip them: the descriptor must be
    // closed after a failed copy too. A failing close counts, since some file systems report write
    // errors only then.
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(to.c_str());
        errno = saved;
    }
    return ok;
}

std::string CreateUniqueFile(const std::string& prefix, mode_t permissions) {
    std::string pattern = prefix + "XXXXXX";
    // mkostemp overwrites the six X characters in place and creates the file with mode 0600,
    // failing rather than opening an existing one.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    if (permissions != 0600) {
        // The umask can be read only by setting it, so it is put back at once. fchmod does not
        // apply it, hence the masking by hand: 0666 with a umask of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, permissions & ~mask) != 0) {
            const int saved = errno;
            ::close(fd);
            ::unlink(pattern.c_str());
            errno = saved;
            return std::string();
        }
    }
    ::close(fd);
    return pattern;
}

bool IsWritableDirectory(const std::string& name) {
    return DirectoryExists(name) && ::access(name.c_str(), W_OK | X_OK) == 0;
}

bool CreateDirectories(const std::string& dir, mode_t permissions) {
    if (dir.empty()) {
        return false;
    }
    // Starting at index 1 skips the root's slash: "/a/b" tries "/a", then "/a/b". The last round
    // has no further slash, and substr then takes the whole name.
    for (std::size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
        const std::string part = dir.substr(0, pos);
        if (!part.empty() && !DirectoryExists(part) && ::mkdir(part.c_str(), permissions) != 0 &&
            errno != EEXIST) {
            return false;
        }
        if (pos == std::string::npos) {
            break;
        }
    }
    // EEXIST is let through above because another process may have made the folder meanwhile; this
    // check tells a folder from a file of that name.
    return DirectoryExists(dir);
}

std::string GetCurrentDir() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            return std::string(buffer.data());
        }
        if (errno != ERANGE) {
            return std::string();
        }
        // ERANGE means that the path did not fit, so the call is repeated with twice the room.
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentDir(const std::string& dir) {
    return ::chdir(dir.c_str()) == 0;
}

std::string ExpandFileName(const std::string& name) {
    if (name.empty()) {
        return name;
    }
    std::string path = name[0] == '/' ? name : GetCurrentDir() + "/" + name;
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos) {
            next = path.size();
        }
        const std::string part = path.substr(pos, next - pos);
        // "/a/./b/../c" becomes "/a/c": "." and empty parts are dropped, and ".." removes the part
        // before it. At the root ".." has nothing to remove and is ignored.
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string out;
    for (const auto& part : parts) {
        out += "/" + part;
    }
    if (out.empty()) {
        return "/";
    }
    // A name that ended in a folder separator still names that folder.
    const char last = name.back();
    if (last == '/' || (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0)) {
        out += "/";
    }
    return out;
}

std::string ProgramFileName() {
    std::vector<char> buffer(PATH_MAX);
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), std::size_t(n)) : std::string();
}

APIRET DosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size) {
    if (path == nullptr || buffer == nullptr || level != FIL_QUERYFULLNAME) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::string full = ExpandFileName(path);
    if (full.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    // The terminating zero needs room too: "/tmp/a" has 6 characters and takes a size of 7. A
    // smaller buffer is left untouched.
    if (full.size() + 1 > size) {
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return NO_ERROR;
}
