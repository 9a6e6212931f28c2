#include "pm/menu.h"
#include "pm/resources.h"
#include "resources/parts.h"
#include "resources/tool_ids.h"

namespace {

// Table 100, loaded by the main frame with its menu: the exit key, the clipboard copies, find.
constexpr ACCEL kMainKeys[] = {
    {AF_CHAR | AF_CONTROL, 'w', 264},
    {AF_CHAR | AF_ALT, 'a', 437},
    {AF_CHAR | AF_ALT, 'u', 438},
    {AF_CHAR | AF_ALT, 's', 439},
    {AF_CHAR | AF_ALT, 'm', 440},
    {AF_CHAR | AF_ALT, 'r', 441},
    // Find: its bar, the next and the previous match.
    {AF_CHAR | AF_CONTROL, 'f', CMD_FIND},
    {AF_VIRTUALKEY, VK_F3, CMD_FIND_NEXT},
    {AF_VIRTUALKEY | AF_SHIFT, VK_F3, CMD_FIND_PREVIOUS},
    {AF_CHAR | AF_CONTROL, 'l', 5100},
};
constexpr AccelTable kMainTable{kMainKeys};

} // namespace

void RegisterAcceleratorResources() {
    RegisterAccelTableResource(100, &kMainTable);
}
