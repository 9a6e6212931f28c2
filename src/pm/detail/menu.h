#pragma once

// The menus' inside, for the scripted user.

#include "pm/detail/core.h"
#include "pm/menu.h"

#include <string>
#include <vector>

class QAction;
class QMenu;

namespace pm::detail {

// One step of the way to an item: the menu window and the item's action in it.
struct MenuStep {
    HWND menu = NULLHANDLE;
    QAction* action = nullptr;
};

bool IsMenuWindow(HWND hwnd);
// From the menu down to the first item with the id (submenus searched in item order).
bool MenuPathToId(HWND menu, USHORT id, std::vector<MenuStep>* path);
// From the menu down along item texts as the template gives them ("~File", "~Open file").
bool MenuPathToTexts(HWND menu, const std::vector<std::string>& texts, std::vector<MenuStep>* path);
// The QMenu of a popup menu window, or null.
QMenu* PopupWidget(HWND menu);
// The item's rectangle in a menu bar, in the bar's PM coordinates.
bool BarItemRect(HWND bar, QAction* action, RECTL* rect);

void RegisterMenuClass();
void ReleaseAccelTables();

} // namespace pm::detail
