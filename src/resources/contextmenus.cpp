#include "pm/menu.h"
#include "pm/resources.h"
#include "resources/parts.h"

namespace {

// The page lists start with one placeholder each, which the page window replaces by the
// pages when it shows the menu.
constexpr MenuItemTemplate kMoveTo[] = {{4000, "blank"}};
constexpr MenuTemplate kMoveToMenu{kMoveTo};
constexpr MenuItemTemplate kCopyTo[] = {{3000, "blank"}};
constexpr MenuTemplate kCopyToMenu{kCopyTo};
constexpr MenuItemTemplate kSort[] = {
    {470, "~ICON"}, {471, "~Description"},   {472, "~User"},
    {473, "~URL"},  {474, "~Serial Number"}, {475, "~Last Update"},
};
constexpr MenuTemplate kSortMenu{kSort};
constexpr MenuItemTemplate kClipboard[] = {
    {461, "P~assword Alt-a"},
    {462, "~User Alt-u"},
    {463, "~Serial Alt-s"},
    {464, "~Memo Alt-m"},
};
constexpr MenuTemplate kClipboardMenu{kClipboard};

// 400: a record is under the pointer.
constexpr MenuItemTemplate kRecord[] = {
    {401, "~New Record"},
    {402, "~Delete Record"},
    {295, "~MoveTo", MIS_TEXT, 0, &kMoveToMenu},
    {293, "~CopyTo", MIS_TEXT, 0, &kCopyToMenu},
    {404, "~Sort", MIS_TEXT, 0, &kSortMenu},
    {0, nullptr, MIS_SEPARATOR},
    {460, " C~opy To Clipboard", MIS_TEXT, 0, &kClipboardMenu},
    {0, nullptr, MIS_SEPARATOR},
    {403, "Record P~roperties"},
    {261, "Pa~ge Configure"},
};
constexpr MenuTemplate kRecordMenu{kRecord};

// 500: no record under the pointer.
constexpr MenuItemTemplate kPage[] = {
    {401, "~New Record"},
    {261, "Pa~ge Configure"},
};
constexpr MenuTemplate kPageMenu{kPage};

} // namespace

void RegisterContextMenuResources() {
    RegisterMenuResource(400, &kRecordMenu);
    RegisterMenuResource(500, &kPageMenu);
}
