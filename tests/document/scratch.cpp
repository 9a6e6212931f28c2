/*
 * Gives the document tests a private place on disk and ways to make file work fail on demand. A
 * scratch folder becomes the current directory for its lifetime, so relative names used by a test
 * land inside it. The two fault helpers change process-wide state, a resource limit with its
 * signal handler and the file fault hook, and their destructors undo that.
 */
#include "scratch.h"

#include "os/fileio.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

ScratchFolder::ScratchFolder(const std::string& under) {
    std::string pattern = under + "/corvane_doc_XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no scratch folder";
        return;
    }
    path_ = pattern;
    char here[4096];
    previous_ = ::getcwd(here, sizeof here) != nullptr ? here : "/";
    EXPECT_EQ(::chdir(path_.c_str()), 0);
}

ScratchFolder::~ScratchFolder() {
    // The process must step out first, or it would be left in a deleted directory.
    if (::chdir(previous_.c_str()) != 0) {
        ADD_FAILURE() << "cannot go back to " << previous_;
    }
    if (!path_.empty()) {
        const std::string command = "rm -rf '" + path_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

std::vector<std::string> ScratchFolder::List(const std::string& sub) const {
    std::vector<std::string> names;
    const std::string folder = sub.empty() ? path_ : path_ + "/" + sub;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(sub.empty() ? name : sub + "/" + name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& name, const std::string& bytes, mode_t mode) {
    std::ofstream(name, std::ios::binary) << bytes;
    ::chmod(name.c_str(), mode);
}

mode_t ModeOf(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

FullDiskAt::FullDiskAt(std::int64_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    saved_ = limit.rlim_cur;
    limit.rlim_cur = rlim_t(bytes);
    // The default action of SIGXFSZ ends the process; when ignored, a write past the limit returns
    // EFBIG. The hard limit stays as it was, so the destructor may raise the soft one again.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FullDiskAt::~FullDiskAt() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(saved_);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, savedHandler_);
}

FailingOperation::FailingOperation(int n, int error, bool unnamed, const std::string& folder) {
    SetFileFaultHook([=, this](FileOperation operation, const std::string& name) {
        if (!unnamed && operation == FileOperation::Open && name == folder) {
            return EOPNOTSUPP;
        }
        // Counting goes on after the failure, so a single operation fails: with n = 3 the third
        // gets the error and the fourth passes.
        if (++count != n) {
            return 0;
        }
        failed = std::string(FileOperationName(operation)) + " " + name;
        return error;
    });
}

FailingOperation::~FailingOperation() {
    SetFileFaultHook(nullptr);
}
