#include "pm/resources.h"
#include "resources/parts.h"

namespace {

struct StringEntry {
    ULONG id;
    PCSZ text;
};

// The toolbar's hints carry the id of their button's command; the blanks are part of them.
constexpr StringEntry kStrings[] = {
    {203, " Open encrypted file"},      {204, " Open file "},        {205, " Save file "},
    {207, " Save file with new name "}, {261, "Page configuration"}, {260, "Record configuration"},
    {262, "Filter expired records"},    {263, "Execute program"},    {264, " Exit application "},
    {266, "Show/Hide passwords"},
};

} // namespace

void RegisterStringResources() {
    for (const StringEntry& s : kStrings) {
        RegisterStringResource(s.id, s.text);
    }
}
