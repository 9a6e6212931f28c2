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
    {AF_CHAR | AF_CONTROL, 'w', IDM_EXIT},
    {AF_CHAR | AF_ALT, 'a', IDM_COPY_PASSWORD},
    {AF_CHAR | AF_ALT, 'u', IDM_COPY_USER},
    {AF_CHAR | AF_ALT, 's', IDM_COPY_SERIAL},
    {AF_CHAR | AF_ALT, 'm', IDM_COPY_MEMO},
    {AF_CHAR | AF_ALT, 'r', IDM_COPY_URL},
    // Find: its bar, the next and the previous match.
    {AF_CHAR | AF_CONTROL, 'f', IDM_FIND},
    {AF_VIRTUALKEY, VK_F3, IDM_FIND_NEXT},
    {AF_VIRTUALKEY | AF_SHIFT, VK_F3, IDM_FIND_PREVIOUS},
    {AF_CHAR | AF_CONTROL, 'l', IDM_LOCK},
    {AF_CHAR | AF_CONTROL, 's', IDM_SAVE},
    {AF_CHAR | AF_CONTROL, 'n', IDM_RECORD_NEW},
    {AF_VIRTUALKEY, VK_DELETE, IDM_RECORD_DELETE},
    {AF_CHAR | AF_CONTROL | AF_SHIFT, 'z', IDM_REDO},
    {AF_CHAR | AF_CONTROL, 'z', IDM_UNDO},
};
constexpr AccelTable kMainTable{kMainKeys};

} // namespace

void resources::detail::RegisterAcceleratorResources() {
    RegisterAccelTableResource(IDR_MAIN, &kMainTable);
}
