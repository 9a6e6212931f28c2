#include "output.h"

#include "base/wipe.h"

#include <algorithm>
#include <cstring>

OutputStream::OutputStream(std::FILE* out, std::size_t holdBack, Check check)
    : out_(out), holdBack_(std::min(holdBack, kMaxHold)), check_(check),
      released_(holdBack_ == 0 || check == nullptr) {}

OutputStream::~OutputStream() {
    SecureWipe(held_, sizeof held_); // the start of a plain text
}

std::int64_t OutputStream::Read(void*, std::int64_t) {
    return 0;
}

std::int64_t OutputStream::Seek(std::int64_t offset, SeekOrigin origin) {
    return offset == 0 && origin != SeekOrigin::Begin ? written_ : -1;
}

bool OutputStream::Put(const void* bytes, std::size_t count) {
    if (failed_ || std::fwrite(bytes, 1, count, out_) != count) {
        failed_ = true;
        return false;
    }
    return true;
}

bool OutputStream::Release() {
    if (!check_(held_, heldBytes_)) {
        throw Rejected();
    }
    released_ = true;
    return Put(held_, heldBytes_);
}

std::int64_t OutputStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) {
        return 0;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t left = std::size_t(count);
    if (!released_) {
        const std::size_t take = std::min(left, holdBack_ - heldBytes_);
        std::memcpy(held_ + heldBytes_, bytes, take);
        heldBytes_ += take;
        bytes += take;
        left -= take;
        if (heldBytes_ == holdBack_ && !Release()) {
            return 0;
        }
    }
    if (left > 0 && !Put(bytes, left)) {
        return 0;
    }
    written_ += count;
    return count;
}

bool OutputStream::Finish() {
    if (!released_) {
        Release();
    }
    if (std::fflush(out_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

void CopyStream(TStream& from, TStream& to) {
    char buffer[64 * 1024];
    // As many bytes as the stream says it holds: a read that falls short raises.
    for (std::int64_t left = from.Size() - from.Position(); left > 0;) {
        const std::int64_t count = std::min<std::int64_t>(left, sizeof buffer);
        from.ReadBuffer(buffer, count);
        to.WriteBuffer(buffer, count);
        left -= count;
    }
}
