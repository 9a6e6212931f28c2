/*
 * Declares the starting P-array and S-boxes that TDCP_blowfish::ExpandKey copies.
 */
#pragma once

#include <cstdint>

namespace crypto::detail {

extern const std::uint32_t kBlowfishInitP[18];
extern const std::uint32_t kBlowfishInitS[4][256];

} // namespace crypto::detail
