#include "pm/resources.h"
#include "resources/parts.h"

#include <string>

namespace {

// Toolbar bitmaps carry the id of the command they send; 1105 to 1107 are the page dialog's
// column buttons.
constexpr ULONG kBitmaps[] = {203, 204, 205, 207, 260,  261,  262,  263,
                              264, 265, 266, 267, 1105, 1106, 1107, 5100};
// 40 the default record icon, 42 the blank placeholder, 100 the application icon.
constexpr ULONG kPointers[] = {40, 42, 100};

} // namespace

void resources::detail::RegisterPictureResources() {
    for (ULONG id : kBitmaps) {
        RegisterBitmapResource(id, (":/pictures/bitmap-" + std::to_string(id) + ".svg").c_str());
    }
    for (ULONG id : kPointers) {
        RegisterPointerResource(id, (":/pictures/pointer-" + std::to_string(id) + ".svg").c_str());
    }
}
