/*
 * Reads a submenu of the frame's menu bar as text lines.
 */
#include "model_fixture.h"

#include "controls/menus.h"

namespace modeltest {

std::vector<std::string> SubmenuItems(HWND frame, USHORT submenu) {
    return pmtest::MenuLines(FindSubmenu(MenuBar(frame), submenu));
}

} // namespace modeltest
