#include "dialogs/shared.h"

#include "base/wipe.h"
#include "pm/drag.h"

#include <algorithm>
#include <cstring>

namespace detail {

PFNWP DialogTargetPreviousProc = nullptr;

char* AllocateDialogBuffer() {
    return new char[kDialogBufferSize]();
}

void CopyToDialogBuffer(char* buffer, std::string_view text) {
    const std::size_t n = std::min<std::size_t>(text.size(), kDialogBufferSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void ClearDialogBuffer(char* buffer) {
    SecureWipe(buffer, kDialogBufferSize);
}

MRESULT AcceptDrop() {
    return MRFROM2SHORT(DOR_DROP, DO_MOVE);
}

SWP DropRectangle(HWND dialog, ULONG id) {
    SWP swp{};
    WinQueryWindowPos(WinWindowFromID(dialog, id), &swp);
    return swp;
}

bool PointerInside(HWND dialog, MPARAM mp2, const SWP& r) {
    POINTL pt{static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2))};
    WinMapWindowPoints(HWND_DESKTOP, dialog, &pt, 1);
    return r.x <= pt.x && pt.x <= r.x + r.cx && r.y <= pt.y && pt.y <= r.y + r.cy;
}

} // namespace detail
