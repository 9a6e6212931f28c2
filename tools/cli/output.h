#pragma once

#include "base/stream.h"

#include <cstddef>
#include <cstdio>
#include <exception>

// Standard output as a stream, for a text that is written as it is read or deciphered, so that
// memory does not grow with the file. With a hold-back of n bytes nothing goes out before the
// first n bytes (or the whole of a shorter text) have passed the check; a text that fails it
// raises Rejected and writes nothing.
class OutputStream : public TStream {
public:
    struct Rejected : std::exception {
        const char* what() const noexcept override { return "the text was refused"; }
    };
    using Check = bool (*)(const char* start, std::size_t size);

    explicit OutputStream(std::FILE* out, std::size_t holdBack = 0, Check check = nullptr);
    ~OutputStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;

    // After the last write: checks a text shorter than the hold-back, writes what is held and
    // flushes. False when writing failed (at any time).
    bool Finish();
    bool Failed() const { return failed_; }

private:
    static constexpr std::size_t kMaxHold = 16;
    bool Release();
    bool Put(const void* bytes, std::size_t count);

    std::FILE* out_;
    std::size_t holdBack_;
    Check check_;
    char held_[kMaxHold] = {};
    std::size_t heldBytes_ = 0;
    bool released_;
    bool failed_ = false;
    std::int64_t written_ = 0;
};

// Moves the rest of `from` (to its size) to `to` through a small buffer; a read that falls
// short raises EReadError.
void CopyStream(TStream& from, TStream& to);
