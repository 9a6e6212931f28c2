/*
 * Tells the form of a data file from its first bytes and size, with no pass phrase. FormOf tries
 * the forms that carry a mark first and leaves legacy as the remainder; ShowFileForm prints the
 * answer or the reason for failure and turns it into an exit status.
 */
#include "info.h"

#include "base/exception.h"
#include "base/stream.h"
#include "crypto/strong.h"
#include "document_core/datafile.h"
#include "table.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iostream>

namespace {

// The smallest legacy file: the salt, the initial vector and "<?xml".
constexpr std::int64_t kSmallestLegacyFile = 21;

std::string FormOf(const std::string& name) {
    // The system takes file names as C strings, which end at the first NUL: "a\0b" would open "a".
    if (name.find('\0') != std::string::npos) {
        throw EFOpenError(name, EINVAL);
    }
    TFileStream file(name, FileMode::OpenRead);
    std::uint8_t head[kStrongHeaderSize];
    // A failed read counts as zero bytes, which keeps the conversion to an unsigned size from
    // giving a huge number.
    const auto got = std::size_t(std::max<std::int64_t>(file.Read(head, sizeof head), 0));
    if (StartsAsXml(reinterpret_cast<const char*>(head), got)) {
        return "plain xml";
    }
    if (StartsWithStrongMagic(head, got)) {
        const StrongHeader header = ParseStrongHeader(head, got);
        return "format " + std::to_string(kStrongMajorVersion) + "." +
               std::to_string(header.minor) + " (Argon2id t=" + std::to_string(header.kdf.passes) +
               " m=" + std::to_string(header.kdf.memoryKiB) +
               " KiB p=" + std::to_string(header.kdf.lanes) + ", XChaCha20-Poly1305)";
    }
    // The legacy envelope has no mark of its own: what is neither of the others can be one.
    if (file.Size() < kSmallestLegacyFile) {
        throw Exception("not a data file");
    }
    return "legacy encrypted (SHA-256 key, Blowfish-CBC)";
}

} // namespace

int ShowFileForm(const std::string& name) {
    try {
        const std::string form = FormOf(name);
        std::cout << form << '\n' << std::flush;
        return std::cout ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << Printable(error.what()) << '\n';
        return 1;
    }
}
