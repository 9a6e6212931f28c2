#pragma once

#include <exception>
#include <string>
#include <utility>

// The root of every exception the system raises; it carries one message text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// Raised by the read-exactly operation when fewer bytes are available.
class EReadError : public EStreamError {
public:
    EReadError() : EStreamError("Stream read error") {}
};

// Raised by the write-exactly operation when not every byte could be written.
class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError("Stream write error") {}

protected:
    explicit EWriteError(std::string message) : EStreamError(std::move(message)) {}
};

// A write to a named file that failed: the message names the file and the system's reason.
class EFWriteError : public EWriteError {
public:
    EFWriteError(const std::string& name, int error);
    int Error() const noexcept { return error_; }

private:
    int error_;
};

// Any other step on a file that failed (a link, a rename, a lock), with a message of its own
// that names the file and ends in the system's reason.
class EFileError : public EStreamError {
public:
    EFileError(std::string message, int error) : EStreamError(std::move(message)), error_(error) {}
    int Error() const noexcept { return error_; }

private:
    int error_;
};

// A file that cannot be opened or created; the message names it and gives the system's reason.
class EFOpenError : public EStreamError {
public:
    EFOpenError(const std::string& name, int error);
    int Error() const noexcept { return error_; }

private:
    int error_;
};

class EFCreateError : public EStreamError {
public:
    EFCreateError(const std::string& name, int error);
    int Error() const noexcept { return error_; }

private:
    int error_;
};

// Text that does not convert (a date, a number).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
