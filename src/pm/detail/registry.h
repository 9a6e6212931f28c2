#pragma once

#include "pm/resources.h"

#include <optional>
#include <string>

namespace pm::detail {

// The picture path registered for a bitmap or pointer resource.
std::optional<std::string> BitmapPath(HMODULE hmod, ULONG id);
std::optional<std::string> PointerPath(HMODULE hmod, ULONG id);

} // namespace pm::detail
