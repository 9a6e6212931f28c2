#include "pm/resources.h"
#include "resources/command_ids.h"
#include "resources/parts.h"
#include "resources/string_ids.h"

namespace {

struct StringEntry {
    ULONG id;
    PCSZ text;
};

// The toolbar's hints carry the id of their button's command; the blanks are part of them.
constexpr StringEntry kStrings[] = {
    {IDB_OPEN_ENCRYPTED, " Open encrypted file"},
    {IDM_OPEN, " Open file "},
    {IDM_SAVE, " Save file "},
    {IDM_SAVE_AS, " Save file with new name "},
    {IDM_CONFIGURE_PAGE, "Page configuration"},
    {IDM_CONFIGURE_RECORD, "Record configuration"},
    {IDM_SHOW_EXPIRED, "Filter expired records"},
    {IDM_EXECUTE_PROGRAM, "Execute program"},
    {IDM_EXIT, " Exit application "},
    {IDM_PASSWORD_DISPLAY, "Show/Hide passwords"},
    // The lock button's hint, the clipboard's countdown on the status line ("%d" the seconds
    // left), and the locked window's texts.
    {IDM_LOCK, "Lock"},
    {IDS_COPIED_PASSWORD, "Password copied; clipboard cleared in %d s"},
    {IDS_COPIED_USER, "User copied; clipboard cleared in %d s"},
    {IDS_COPIED_SERIAL, "Serial number copied; clipboard cleared in %d s"},
    {IDS_COPIED_MEMO, "Memo copied; clipboard cleared in %d s"},
    {IDS_COPIED_URL, "URL copied; clipboard cleared in %d s"},
    {IDS_LOCKED_TITLE, "This file is locked."},
    {IDS_LOCKED_PROMPT, "Enter its pass phrase to open it again."},
    {IDS_LOCKED_UNLOCK, "~Unlock"},
    {IDS_LOCKED_WRONG, "Not opened: the file stays locked."},
};

} // namespace

void resources::detail::RegisterStringResources() {
    for (const StringEntry& s : kStrings) {
        RegisterStringResource(s.id, s.text);
    }
}
