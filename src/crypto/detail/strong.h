#pragma once

// What the whole and the piecewise reading of a strong envelope share; nothing here is part of
// the module's interface.

#include "crypto/strong.h"

#include <cstdint>
#include <memory>
#include <string_view>

class TStream;

namespace crypto::detail {

// libsodium picks its fastest code for this processor once, before the first use; raises
// Exception when it cannot be started.
void StartSodium();

// The header at the file's position, read into `head` and checked as ParseStrongHeader does,
// and in `sealed` how many bytes of sealed text follow it before the tag. A file too short
// for a header and a tag raises EWrongPassPhrase.
StrongHeader ReadStrongHeader(TStream& file, std::uint8_t (&head)[kStrongHeaderSize],
                              std::uint64_t& sealed);

// `known` when it was derived with the header's salt and settings, else a key derived from the
// pass phrase under them.
std::shared_ptr<const StrongKey> KeyForHeader(const StrongHeader& header,
                                              std::string_view passPhrase,
                                              std::shared_ptr<const StrongKey> known);

} // namespace crypto::detail
