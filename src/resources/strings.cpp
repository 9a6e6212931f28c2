#include "pm/resources.h"
#include "resources/parts.h"

namespace {

struct StringEntry {
    ULONG id;
    PCSZ text;
};

// The toolbar's hints carry the id of their button's command; the blanks are part of them.
constexpr StringEntry kStrings[] = {
    {203, " Open encrypted file"},
    {204, " Open file "},
    {205, " Save file "},
    {207, " Save file with new name "},
    {261, "Page configuration"},
    {260, "Record configuration"},
    {262, "Filter expired records"},
    {263, "Execute program"},
    {264, " Exit application "},
    {266, "Show/Hide passwords"},
    // The lock button's hint, the clipboard's countdown on the status line ("%d" the seconds
    // left), and the locked window's texts.
    {5100, "Lock"},
    {5121, "Password copied; clipboard cleared in %d s"},
    {5122, "User copied; clipboard cleared in %d s"},
    {5123, "Serial number copied; clipboard cleared in %d s"},
    {5124, "Memo copied; clipboard cleared in %d s"},
    {5125, "URL copied; clipboard cleared in %d s"},
    {5130, "This file is locked."},
    {5131, "Enter its pass phrase to open it again."},
    {5132, "~Unlock"},
    {5133, "Not opened: the file stays locked."},
};

} // namespace

void RegisterStringResources() {
    for (const StringEntry& s : kStrings) {
        RegisterStringResource(s.id, s.text);
    }
}
