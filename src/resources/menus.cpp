/*
 * Describes the main window's menu bar in constant tables and registers it under one id. Each item
 * array is wrapped in a MenuTemplate, and an item opens a submenu by holding the address of its
 * template. The tables therefore run from the innermost menus out to the bar, since a template
 * must be declared before an item can point to it. Only the bar is registered; the other menus are
 * reached from it through those pointers.
 */
#include "pm/menu.h"
#include "pm/resources.h"
#include "resources/command_ids.h"
#include "resources/parts.h"
#include "resources/tool_ids.h"

namespace {

// Entry 250 stands until the recent files replace it at start.
constexpr MenuItemTemplate kRecent[] = {{IDM_RECENT_NONE, "~0.None"}};
constexpr MenuTemplate kRecentMenu{kRecent};

// A tilde marks the letter after it as the item's mnemonic. Separators have id 0 and no text, so
// they stand for no command. The submenu pointer is the fifth field, which is why items that open
// one spell out MIS_TEXT and 0 before it.
constexpr MenuItemTemplate kFile[] = {
    {IDM_NEW_WINDOW, "~New window"},
    {IDM_OPEN, "~Open file"},
    {IDM_SAVE, "~Save..."},
    {IDM_SAVE_AS, "Save ~as"},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_IMPORT, "~Import"},
    {IDM_EXPORT, "~Export"},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_RECENT, "~Recent files", MIS_TEXT, 0, &kRecentMenu},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_EXIT, "E~xit...(ctrl-w)"},
};
constexpr MenuTemplate kFileMenu{kFile};

constexpr MenuItemTemplate kSort[] = {
    {IDM_SORT_ICON, "~ICON"},
    {IDM_SORT_DESCRIPTION, "~Description"},
    {IDM_SORT_USER, "~User"},
    {IDM_SORT_URL, "~URL"},
    {IDM_SORT_SERIAL, "~Serial number"},
    {IDM_SORT_LAST_UPDATE, "~Last update"},
};
constexpr MenuTemplate kSortMenu{kSort};

constexpr MenuItemTemplate kPage[] = {
    {IDM_PAGE_NEW, "~New"},
    {IDM_PAGE_DELETE, "~Delete"},
    {IDM_SHOW_EXPIRED, "Show ~expired"},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_CONFIGURE_PAGE, "~Configure page"},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_SORT, "~Sort", MIS_TEXT, 0, &kSortMenu},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_FIND, "~Find"},
};
constexpr MenuTemplate kPageMenu{kPage};

// The page lists hold a placeholder each; start-up replaces them by the pages.
constexpr MenuItemTemplate kMoveTo[] = {{IDM_MOVE_TO_FIRST, "blank"}};
// StartApplication deletes IDM_MOVE_TO_FIRST from this menu, and IDM_COPY_TO_FIRST from the next,
// right after adding the first page.
constexpr MenuTemplate kMoveToMenu{kMoveTo};
constexpr MenuItemTemplate kCopyTo[] = {{IDM_COPY_TO_FIRST, "blank"}};
constexpr MenuTemplate kCopyToMenu{kCopyTo};

// The key names are only text here and bind no key. The marked letter matches each: P~assword
// marks a for Alt-a, U~RL marks R for Alt-r.
constexpr MenuItemTemplate kClipboard[] = {
    {IDM_COPY_PASSWORD, "P~assword Alt-a"}, {IDM_COPY_USER, "~User Alt-u"},
    {IDM_COPY_SERIAL, "~Serial Alt-s"},     {IDM_COPY_MEMO, "~Memo Alt-m"},
    {IDM_COPY_URL, "U~RL Alt-r"},
};
constexpr MenuTemplate kClipboardMenu{kClipboard};

constexpr MenuItemTemplate kRecord[] = {
    {IDM_RECORD_NEW, "~New"},
    {IDM_RECORD_DELETE, "~Delete"},
    {IDM_MOVE_TO, "~Move to", MIS_TEXT, 0, &kMoveToMenu},
    {IDM_COPY_TO, "~Copy to", MIS_TEXT, 0, &kCopyToMenu},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_CLIPBOARD, " C~opy to clipboard", MIS_TEXT, 0, &kClipboardMenu},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_CONFIGURE_RECORD, "Configure ~record"},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_UNDO, "~Undo Ctrl+Z"},
    {IDM_REDO, "R~edo Ctrl+Shift+Z"},
};
constexpr MenuTemplate kRecordMenu{kRecord};

constexpr MenuItemTemplate kView[] = {{IDM_VIEW_ICON, "~Icon"}, {IDM_VIEW_DETAIL, "~Detail"}};
constexpr MenuTemplate kViewMenu{kView};

// StartApplication checks one of the two from UsePageDescriptionInMenus and unchecks the other.
constexpr MenuItemTemplate kUseDescription[] = {{IDM_USE_DESCRIPTION_YES, "~Yes"},
                                                {IDM_USE_DESCRIPTION_NO, "~No"}};
constexpr MenuTemplate kUseDescriptionMenu{kUseDescription};

constexpr MenuItemTemplate kOption[] = {
    {IDM_SETTINGS, "Se~ttings"},
    {IDM_USE_DESCRIPTION, "Use page description in menus", MIS_TEXT, 0, &kUseDescriptionMenu},
    {IDM_CHECK_PASSWORDS, "~Check passwords"},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_LOCK, "~Lock (ctrl-l)"},
};
constexpr MenuTemplate kOptionMenu{kOption};

// Item 4 twice: blank gaps in the bar, no command.
constexpr MenuItemTemplate kBar[] = {
    {IDM_FILE, "~File", MIS_TEXT, 0, &kFileMenu},
    {IDM_PAGE, "~Page", MIS_TEXT, 0, &kPageMenu},
    {IDM_RECORD, "Re~cord", MIS_TEXT, 0, &kRecordMenu},
    {IDM_GAP, ""},
    {IDM_VIEW, "~View", MIS_TEXT, 0, &kViewMenu},
    {IDM_GAP, ""},
    {IDM_OPTION, "~Option", MIS_TEXT, 0, &kOptionMenu},
};
// Only this template has a style; MS_ACTIONBAR makes it the bar.
constexpr MenuTemplate kBarMenu{kBar, MS_ACTIONBAR};

} // namespace

void resources::detail::RegisterMenuBarResources() {
    RegisterMenuResource(IDR_MAIN, &kBarMenu);
}
