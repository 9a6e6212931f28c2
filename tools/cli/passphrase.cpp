/*
 * Obtains a pass phrase from a file, from standard input or from the terminal. AskPassPhrase opens
 * the terminal and has ReadHiddenLine read one or two lines with echo off. While echo is off, the
 * old settings lie in two globals, because a signal handler takes no other arguments and must be
 * able to put them back. Errors are thrown, and text already read is wiped first.
 */
#include "passphrase.h"

#include "base/wipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads everything from the descriptor.
bool ReadAll(int fd, std::string& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the call before any data came, so it is simply repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            SecureWipe(buffer, sizeof buffer);
            return false;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer, std::size_t(n));
    }
    SecureWipe(buffer, sizeof buffer);
    return true;
}

// The terminal's settings while echo is off, for putting back when a signal ends the program.
int echoFd = -1;
// Valid only while echoFd is not negative.
termios savedSettings;

void RestoreEcho() {
    if (echoFd >= 0) {
        ::tcsetattr(echoFd, TCSAFLUSH, &savedSettings);
        echoFd = -1;
    }
}

extern "C" void RestoreEchoAndDie(int signal) {
    RestoreEcho();
    // With the default action back, raising the signal again ends the program as that signal
    // normally would, so the parent process sees the true cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// One line from the terminal, without its line feed, typed with echo off.
std::string ReadHiddenLine(int tty, const std::string& prompt) {
    // Echo goes off before the prompt shows: what is typed once the prompt is there is never
    // echoed, nor discarded by the switch.
    termios settings{};
    const bool isTerminal = ::tcgetattr(tty, &settings) == 0;
    if (isTerminal) {
        // The order matters: settings, descriptor, handlers, and only then echo off. A signal at
        // any point after the switch finds all it needs to undo it.
        savedSettings = settings;
        echoFd = tty;
        std::signal(SIGINT, RestoreEchoAndDie);
        std::signal(SIGTERM, RestoreEchoAndDie);
        std::signal(SIGHUP, RestoreEchoAndDie);
        // ECHONL is cleared too, since in line mode it echoes the line feed even without ECHO.
        settings.c_lflag &= tcflag_t(~(ECHO | ECHONL));
        settings.c_lflag |= ICANON;
        ::tcsetattr(tty, TCSAFLUSH, &settings);
    }
    if (::write(tty, prompt.data(), prompt.size()) < 0) {
        const int error = errno;
        if (isTerminal) {
            RestoreEcho();
        }
        throw PassPhraseError(std::string("cannot ask for the pass phrase: ") +
                              std::strerror(error));
    }
    std::string line;
    char c = 0;
    bool ended = false;
    for (;;) {
        // Reads a single byte at a time, so nothing after the line feed is taken from the
        // terminal.
        const ssize_t n = ::read(tty, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(c);
    }
    c = 0;
    if (isTerminal) {
        RestoreEcho();
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    }
    // The user's own line feed was not echoed, so the cursor is moved on here.
    [[maybe_unused]] const ssize_t ignored = ::write(tty, "\n", 1);
    // End of input before a line feed refuses even a partly typed line; an empty line that was
    // ended is returned as an empty string.
    if (!ended) {
        SecureWipe(line);
        throw PassPhraseError("no pass phrase was typed");
    }
    return line;
}

} // namespace

std::string ReadPassPhraseFile(const std::string& name) {
    const int fd = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw PassPhraseError("Cannot open file \"" + name + "\". " + std::strerror(errno));
    }
    std::string text;
    const bool ok = ReadAll(fd, text);
    // Saved at once, because close may change errno.
    const int error = errno;
    if (fd != STDIN_FILENO) {
        ::close(fd);
    }
    if (!ok) {
        SecureWipe(text);
        throw PassPhraseError("Cannot read file \"" + name + "\". " + std::strerror(error));
    }
    // Only one line feed goes: "abc\n\n" gives "abc\n", and a carriage return before it stays part
    // of the pass phrase.
    if (!text.empty() && text.back() == '\n') {
        text.back() = 0;
        text.pop_back();
    }
    return text;
}

std::string AskPassPhrase(const std::string& prompt, bool confirm) {
    // Opens the terminal itself, so the question works even when standard input and output are
    // redirected.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        throw NoTerminalError("no terminal to ask the pass phrase on; give it with an option");
    }
    std::string first;
    try {
        first = ReadHiddenLine(tty, prompt);
        if (confirm) {
            std::string second = ReadHiddenLine(tty, "Repeat the pass phrase: ");
            const bool same = first == second;
            // Wiped before the comparison can throw; the handler below takes care of first and the
            // descriptor.
            SecureWipe(second);
            if (!same) {
                throw PassPhraseError("the pass phrases do not match");
            }
        }
    } catch (...) {
        SecureWipe(first);
        ::close(tty);
        throw;
    }
    ::close(tty);
    return first;
}
