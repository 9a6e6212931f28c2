#pragma once

// OpenSSL as an independent peer for the cross-checks: Blowfish from its legacy provider,
// SHA-256 from the default one.

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace peer {

Bytes BlowfishEcbEncrypt(const Bytes& key, const Bytes& plain);
// CBC over whole blocks, no padding.
Bytes BlowfishCbc(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& input);
Bytes Sha256(const Bytes& data);

} // namespace peer

Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& bytes);
Bytes RandomBytes(std::size_t count, std::uint32_t seed);
