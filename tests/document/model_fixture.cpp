#include "model_fixture.h"

#include "controls/menus.h"

namespace modeltest {

std::vector<std::string> SubmenuItems(HWND frame, USHORT submenu) {
    std::vector<std::string> out;
    const HWND menu = FindSubmenu(MenuBar(frame), submenu);
    const LONG count = LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG pos = 0; pos < count; ++pos) {
        const USHORT id =
            SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(SHORT(pos)), MPVOID));
        char text[128] = {};
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        out.push_back(std::to_string(id) + " " + text);
    }
    return out;
}

} // namespace modeltest
