#include "pm/menu.h"
#include "pm/resources.h"
#include "resources/command_ids.h"
#include "resources/parts.h"
#include "resources/tool_ids.h"

namespace {

// Entry 250 stands until the recent files replace it at start.
constexpr MenuItemTemplate kRecent[] = {{250, "~0.None"}};
constexpr MenuTemplate kRecentMenu{kRecent};

constexpr MenuItemTemplate kFile[] = {
    {201, "~New window"},
    {204, "~Open file"},
    {205, "~Save..."},
    {207, "Save ~as"},
    {0, nullptr, MIS_SEPARATOR},
    {210, "~Import"},
    {211, "~Export"},
    {0, nullptr, MIS_SEPARATOR},
    {249, "~Recent files", MIS_TEXT, 0, &kRecentMenu},
    {0, nullptr, MIS_SEPARATOR},
    {264, "E~xit...(ctrl-w)"},
};
constexpr MenuTemplate kFileMenu{kFile};

constexpr MenuItemTemplate kSort[] = {
    {430, "~ICON"}, {431, "~Description"},   {432, "~User"},
    {433, "~URL"},  {434, "~Serial number"}, {435, "~Last update"},
};
constexpr MenuTemplate kSortMenu{kSort};

constexpr MenuItemTemplate kPage[] = {
    {281, "~New"},
    {282, "~Delete"},
    {262, "Show ~expired"},
    {0, nullptr, MIS_SEPARATOR},
    {261, "~Configure page"},
    {0, nullptr, MIS_SEPARATOR},
    {283, "~Sort", MIS_TEXT, 0, &kSortMenu},
    {0, nullptr, MIS_SEPARATOR},
    {CMD_FIND, "~Find"},
};
constexpr MenuTemplate kPageMenu{kPage};

// The page lists hold a placeholder each; start-up replaces them by the pages.
constexpr MenuItemTemplate kMoveTo[] = {{4000, "blank"}};
constexpr MenuTemplate kMoveToMenu{kMoveTo};
constexpr MenuItemTemplate kCopyTo[] = {{3000, "blank"}};
constexpr MenuTemplate kCopyToMenu{kCopyTo};

constexpr MenuItemTemplate kClipboard[] = {
    {437, "P~assword Alt-a"}, {438, "~User Alt-u"}, {439, "~Serial Alt-s"},
    {440, "~Memo Alt-m"},     {441, "U~RL Alt-r"},
};
constexpr MenuTemplate kClipboardMenu{kClipboard};

constexpr MenuItemTemplate kRecord[] = {
    {291, "~New"},
    {292, "~Delete"},
    {295, "~Move to", MIS_TEXT, 0, &kMoveToMenu},
    {293, "~Copy to", MIS_TEXT, 0, &kCopyToMenu},
    {0, nullptr, MIS_SEPARATOR},
    {436, " C~opy to clipboard", MIS_TEXT, 0, &kClipboardMenu},
    {0, nullptr, MIS_SEPARATOR},
    {260, "Configure ~record"},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_UNDO, "~Undo Ctrl+Z"},
    {IDM_REDO, "R~edo Ctrl+Shift+Z"},
};
constexpr MenuTemplate kRecordMenu{kRecord};

constexpr MenuItemTemplate kView[] = {{271, "~Icon"}, {272, "~Detail"}};
constexpr MenuTemplate kViewMenu{kView};

constexpr MenuItemTemplate kUseDescription[] = {{224, "~Yes"}, {225, "~No"}};
constexpr MenuTemplate kUseDescriptionMenu{kUseDescription};

constexpr MenuItemTemplate kOption[] = {
    {221, "Se~ttings"},
    {223, "Use page description in menus", MIS_TEXT, 0, &kUseDescriptionMenu},
    {CMD_CHECK_PASSWORDS, "~Check passwords"},
    {0, nullptr, MIS_SEPARATOR},
    {5100, "~Lock (ctrl-l)"},
};
constexpr MenuTemplate kOptionMenu{kOption};

// Item 4 twice: blank gaps in the bar, no command.
constexpr MenuItemTemplate kBar[] = {
    {200, "~File", MIS_TEXT, 0, &kFileMenu},     {280, "~Page", MIS_TEXT, 0, &kPageMenu},
    {290, "Re~cord", MIS_TEXT, 0, &kRecordMenu}, {4, ""},
    {270, "~View", MIS_TEXT, 0, &kViewMenu},     {4, ""},
    {220, "~Option", MIS_TEXT, 0, &kOptionMenu},
};
constexpr MenuTemplate kBarMenu{kBar, MS_ACTIONBAR};

} // namespace

void RegisterMenuBarResources() {
    RegisterMenuResource(100, &kBarMenu);
}
