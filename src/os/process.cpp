/*
 * Sets the process locale and starts programs detached from this one. DosExecPgm checks its input,
 * forks a middle process that forks the real child, and reads a pipe to learn whether exec worked.
 * ExecChild cleans up inherited state before exec and writes errno to the pipe on failure, which
 * ErrorFromErrno turns into the caller's code.
 */
#include "os/process.h"

#include <cerrno>
#include <clocale>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

void InitializeProcess() {
    std::setlocale(LC_ALL, "");
}

namespace {

APIRET ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// Runs between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const char* path, char* const argv[], int report) {
    // A blocked signal mask survives exec, so without this the new program would start with
    // whatever the forking thread had blocked.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Closes every descriptor above standard error except the pipe, which is still needed to
    // report a failed exec. When report is 3 there is nothing below it to close, and the range 3
    // to 2 would be invalid.
    if (report > 3) {
        close_range(3, unsigned(report - 1), 0);
    }
    close_range(unsigned(report + 1), ~0U, 0);
    execv(path, argv);
    const int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

} // namespace

APIRET DosExecPgm(ULONG exec_flag, PCSZ program, PCSZ argument) {
    if (exec_flag != EXEC_ASYNC || program == nullptr || *program == '\0') {
        return ERROR_INVALID_PARAMETER;
    }
    std::string path(program);
    if (path.find('/') == std::string::npos) {
        path = "./" + path;
    }
    // The strings and argv are built before the fork, since allocating memory in the child is not
    // async-signal-safe.
    std::string arg = argument != nullptr ? argument : "";
    char* argv[3] = {path.data(), arg.empty() ? nullptr : arg.data(), nullptr};

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return ErrorFromErrno(errno);
    }
    // Fork twice: the middle process ends at once and is reaped here, so the program is
    // adopted by init and nobody has to wait for it.
    const pid_t middle = fork();
    if (middle < 0) {
        const int error = errno;
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return ErrorFromErrno(error);
    }
    if (middle == 0) {
        close(pipe_fds[0]);
        const pid_t child = fork();
        if (child < 0) {
            const int error = errno;
            ssize_t ignored = write(pipe_fds[1], &error, sizeof error);
            (void)ignored;
            _exit(127);
        }
        if (child == 0) {
            setsid();
            ExecChild(argv[0], argv, pipe_fds[1]);
        }
        _exit(0);
    }
    // The parent's own write end must go, or the read below would never see the end of the pipe.
    close(pipe_fds[1]);
    int status = 0;
    // Waiting before reading cannot deadlock: the one int written fits in the pipe's buffer, so no
    // writer blocks on this process.
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes without data when exec succeeded; otherwise it carries the reason.
    int error = 0;
    ssize_t n = 0;
    do {
        n = read(pipe_fds[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(pipe_fds[0]);
    return n == ssize_t(sizeof error) ? ErrorFromErrno(error) : NO_ERROR;
}
