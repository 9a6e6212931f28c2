#include "pm/menu.h"
#include "pm/resources.h"
#include "resources/command_ids.h"
#include "resources/parts.h"
#include "resources/tool_ids.h"

namespace {

// Table 100, loaded by the main frame with its menu: the exit key, the clipboard copies, find;
// then the keys a user of a desktop program expects: save, a new record, delete, undo and
// redo (Ctrl+Shift+Z before Ctrl+Z, which it would match). F2 is the container's own.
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
    {AF_CHAR | AF_CONTROL, 's', 205},
    {AF_CHAR | AF_CONTROL, 'n', 291},
    {AF_VIRTUALKEY, VK_DELETE, 292},
    {AF_CHAR | AF_CONTROL | AF_SHIFT, 'z', IDM_REDO},
    {AF_CHAR | AF_CONTROL, 'z', IDM_UNDO},
};
constexpr AccelTable kMainTable{kMainKeys};

} // namespace

void RegisterAcceleratorResources() {
    RegisterAccelTableResource(100, &kMainTable);
}
