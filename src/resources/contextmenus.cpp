/*
 * Builds a page's two context menus as constant tables and registers each under its resource id.
 * Submenus are defined before the menu that takes their address, and only the outer menus are
 * registered, since the submenus are reached through those pointers. The popup ids differ from the
 * menu bar's, while Configure Page uses the menu bar's own id.
 */
#include "pm/menu.h"
#include "pm/resources.h"
#include "resources/command_ids.h"
#include "resources/parts.h"

namespace {

// The page lists start with one placeholder each, which the page window replaces by the
// pages when it shows the menu.
constexpr MenuItemTemplate kMoveTo[] = {{IDM_MOVE_TO_FIRST, "blank"}};
constexpr MenuTemplate kMoveToMenu{kMoveTo};
// The placeholder has the first id of its range: page 2 becomes 3000 + 2 = 3002, and 100 pages fit
// up to IDM_COPY_TO_LAST.
constexpr MenuItemTemplate kCopyTo[] = {{IDM_COPY_TO_FIRST, "blank"}};
constexpr MenuTemplate kCopyToMenu{kCopyTo};
constexpr MenuItemTemplate kSort[] = {
    {IDM_POPUP_SORT_ICON, "~ICON"},
    {IDM_POPUP_SORT_DESCRIPTION, "~Description"},
    {IDM_POPUP_SORT_USER, "~User"},
    {IDM_POPUP_SORT_URL, "~URL"},
    {IDM_POPUP_SORT_SERIAL, "~Serial Number"},
    {IDM_POPUP_SORT_LAST_UPDATE, "~Last Update"},
};
constexpr MenuTemplate kSortMenu{kSort};
// The key names are only text here. The keys themselves are in the accelerator table and send
// IDM_COPY_PASSWORD and its neighbours, not these ids.
constexpr MenuItemTemplate kClipboard[] = {
    {IDM_POPUP_COPY_PASSWORD, "P~assword Alt-a"},
    {IDM_POPUP_COPY_USER, "~User Alt-u"},
    {IDM_POPUP_COPY_SERIAL, "~Serial Alt-s"},
    {IDM_POPUP_COPY_MEMO, "~Memo Alt-m"},
};
constexpr MenuTemplate kClipboardMenu{kClipboard};

// 400: a record is under the pointer.
constexpr MenuItemTemplate kRecord[] = {
    {IDM_POPUP_NEW_RECORD, "~New Record"},
    {IDM_POPUP_DELETE_RECORD, "~Delete Record"},
    {IDM_MOVE_TO, "~MoveTo", MIS_TEXT, 0, &kMoveToMenu},
    {IDM_COPY_TO, "~CopyTo", MIS_TEXT, 0, &kCopyToMenu},
    {IDM_POPUP_SORT, "~Sort", MIS_TEXT, 0, &kSortMenu},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_POPUP_CLIPBOARD, " C~opy To Clipboard", MIS_TEXT, 0, &kClipboardMenu},
    {0, nullptr, MIS_SEPARATOR},
    {IDM_POPUP_RECORD_PROPERTIES, "Record P~roperties"},
    {IDM_CONFIGURE_PAGE, "Pa~ge Configure"},
};
constexpr MenuTemplate kRecordMenu{kRecord};

// 500: no record under the pointer.
constexpr MenuItemTemplate kPage[] = {
    {IDM_POPUP_NEW_RECORD, "~New Record"},
    {IDM_CONFIGURE_PAGE, "Pa~ge Configure"},
};
constexpr MenuTemplate kPageMenu{kPage};

} // namespace

void resources::detail::RegisterContextMenuResources() {
    RegisterMenuResource(IDR_RECORD_POPUP, &kRecordMenu);
    RegisterMenuResource(IDR_PAGE_POPUP, &kPageMenu);
}
