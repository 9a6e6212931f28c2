/*
 * Turns the first item of a Presentation Manager drag into a path, folder then file name, and
 * tells the source that the drop succeeded; the result is empty when the drag cannot be read.
 */
#include "dialogs/dropname.h"

#include "os/files.h"
#include "pm/dialogs.h"

#include <array>
#include <cstring>

std::string GetDroppedFileName(HWND, PDRAGINFO dragInfo, MPARAM) {
    if (!DrgAccessDraginfo(dragInfo)) {
        return {};
    }
    std::string result;
    if (PDRAGITEM item = DrgQueryDragitemPtr(dragInfo, 0)) {
        std::array<char, CCHMAXPATH> folder{};
        DrgQueryStrName(item->hstrContainerName, folder.size(), folder.data());
        std::array<char, CCHMAXPATH> full{};
        // If the lookup fails, the folder stays as the source gave it.
        if (DosQueryPathInfo(folder.data(), FIL_QUERYFULLNAME, full.data(), full.size()) ==
            NO_ERROR) {
            folder = full;
        }
        result = folder.data();
        // A folder such as "/" gets no second slash.
        if (result.empty() || result.back() != '/') {
            result += '/';
        }
        std::array<char, CCHMAXPATH> source{};
        DrgQueryStrName(item->hstrSourceName, source.size(), source.data());
        result += source.data();
        WinSendMsg(item->hwndItem, DM_ENDCONVERSATION, MPFROMLONG(item->ulItemID),
                   MPFROMLONG(DMFL_TARGETSUCCESSFUL));
    }
    DrgFreeDraginfo(dragInfo);
    return result;
}
