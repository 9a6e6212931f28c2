// Files dropped from the desktop: drag information built from the names, and Qt's drag
// events turned into DM_DRAGOVER and DM_DROP.

#include "pm/detail/drag.h"

#include "pm/detail/core.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <map>
#include <memory>

namespace pm::detail {

namespace {

// Turns a list of dropped file names into drag information that a window can query, and relays
// Qt's drag events to it as messages. RouteDrag has CreateFileDrag build a block when a drag
// enters, updates its position as the pointer moves, and calls EndDrag after a drop or a leave.
// Targets read the block through the Drg functions, which look the pointer up in g_drags. Strings
// live in g_strings under handles; the block lists its handles so that EndDrag can remove them.
struct DragBlock {
    DRAGINFO info{};
    std::vector<DRAGITEM> items;
    std::vector<HSTR> strings;
    int access = 0;
};

HandleTable<std::string, kStringHandle> g_strings;
// Keyed by the address of the info inside the block. The block is on the heap, so that address
// holds while other drags come and go.
std::map<PDRAGINFO, std::unique_ptr<DragBlock>> g_drags;
PDRAGINFO g_qtDrag = nullptr; // the drag Qt is delivering now

// Searches by address without dereferencing it, so a null or already ended drag gives null here.
DragBlock* Block(PDRAGINFO info) {
    auto it = g_drags.find(info);
    return it == g_drags.end() ? nullptr : it->second.get();
}

HSTR AddString(DragBlock& block, std::string text) {
    const HSTR h = g_strings.Add(std::make_unique<std::string>(std::move(text)));
    block.strings.push_back(h);
    return h;
}

// Only local files can be dropped here.
std::vector<std::string> FilesOf(const QMimeData* mime) {
    std::vector<std::string> files;
    if (mime == nullptr || !mime->hasUrls()) {
        return files;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            files.push_back(FromQt(url.toLocalFile()));
        }
    }
    return files;
}

// Copying or linking never makes the source remove anything; a move might.
Qt::DropAction SafeAction(const QDropEvent* e) {
    if ((e->possibleActions() & Qt::CopyAction) != 0) {
        return Qt::CopyAction;
    }
    if ((e->possibleActions() & Qt::LinkAction) != 0) {
        return Qt::LinkAction;
    }
    return Qt::IgnoreAction;
}

} // namespace

// Gives null for an empty list; otherwise g_drags owns the result until EndDrag.
PDRAGINFO CreateFileDrag(const std::vector<std::string>& files, LONG x, LONG y) {
    if (files.empty()) {
        return nullptr;
    }
    auto block = std::make_unique<DragBlock>();
    block->info.cbDraginfo = sizeof(DRAGINFO);
    block->info.cbDragitem = sizeof(DRAGITEM);
    block->info.usOperation = DO_DEFAULT;
    block->info.hwndSource = NULLHANDLE;
    block->info.xDrop = static_cast<SHORT>(x);
    block->info.yDrop = static_cast<SHORT>(y);
    block->info.cditem = static_cast<USHORT>(std::min<std::size_t>(files.size(), 0xFFFF));
    ULONG id = 1;
    for (const std::string& file : files) {
        std::string_view path(file);
        // Trailing slashes go first, so "/data/docs/" splits into "/data" and "docs". The size
        // test keeps "/" itself from becoming empty.
        while (path.size() > 1 && path.back() == '/') {
            path.remove_suffix(1);
        }
        const std::size_t slash = path.rfind('/');
        std::string folder;
        std::string name;
        if (slash == std::string_view::npos) {
            folder.assign(".");
            name.assign(path.data(), path.size());
        } else if (path.size() == 1) {
            folder.assign("/"); // the root itself
        } else {
            // A slash at position 0 is kept as the folder: "/tmp" gives "/" and "tmp", while
            // "/home/a.txt" gives "/home" and "a.txt".
            folder.assign(path.data(), slash == 0 ? 1 : slash);
            name.assign(path.data() + slash + 1, path.size() - slash - 1);
        }
        DRAGITEM item{};
        item.hwndItem = NULLHANDLE;
        item.ulItemID = id++;
        item.hstrType = AddString(*block, "File");
        item.hstrRMF = AddString(*block, "<DRM_OS2FILE,DRF_UNKNOWN>");
        item.hstrContainerName = AddString(*block, folder);
        item.hstrSourceName = AddString(*block, name);
        item.hstrTargetName = AddString(*block, name);
        item.fsSupportedOps = DO_COPY | DO_LINK;
        block->items.push_back(item);
    }
    // Taken before the move, since block is empty afterwards; the address itself stays the same.
    PDRAGINFO info = &block->info;
    g_drags[info] = std::move(block);
    return info;
}

// Invalidates the info, its item pointers and its string handles together, whatever the access
// count. An unknown pointer is ignored.
void EndDrag(PDRAGINFO info) {
    auto it = g_drags.find(info);
    if (it == g_drags.end()) {
        return;
    }
    for (HSTR h : it->second->strings) {
        g_strings.Remove(h);
    }
    if (g_qtDrag == info) {
        g_qtDrag = nullptr;
    }
    g_drags.erase(it);
}

void ReleaseDrags() {
    // EndDrag erases the entry it is given, so the loop restarts from begin() instead of holding
    // an iterator.
    while (!g_drags.empty()) {
        EndDrag(g_drags.begin()->first);
    }
}

bool RouteDrag(Window& w, QDropEvent* e, QPoint local, bool) {
    const HWND hwnd = w.hwnd;
    RouteScope scope;
    // A null event means the pointer left the window; DM_DRAGLEAVE goes out while the information
    // still exists.
    if (e == nullptr) {
        if (g_qtDrag != nullptr) {
            WinSendMsg(hwnd, DM_DRAGLEAVE, MPFROMP(g_qtDrag), MPVOID);
            EndDrag(g_qtDrag);
        }
        return true;
    }
    // An enter replaces any drag left over, and a move or drop arriving with no current drag
    // builds one too. Without local files there is nothing to offer, so the event is ignored and
    // no message is sent.
    if (e->type() == QEvent::DragEnter || g_qtDrag == nullptr) {
        if (g_qtDrag != nullptr) {
            EndDrag(g_qtDrag);
        }
        const POINTL origin = DesktopOrigin(hwnd);
        const POINTL pt = FromQtPoint(w, local);
        g_qtDrag = CreateFileDrag(FilesOf(e->mimeData()), origin.x + pt.x, origin.y + pt.y);
        if (g_qtDrag == nullptr) {
            e->ignore();
            return true;
        }
    }
    const POINTL origin = DesktopOrigin(hwnd);
    const POINTL p = FromQtPoint(w, local);
    const LONG x = origin.x + p.x;
    const LONG y = origin.y + p.y;
    g_qtDrag->xDrop = static_cast<SHORT>(x);
    g_qtDrag->yDrop = static_cast<SHORT>(y);
    // The casts keep the low 16 bits, so x = -5 travels as 0xFFFB and reads back as -5 when taken
    // as a SHORT.
    const MPARAM pos = MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(y));
    if (e->type() == QEvent::Drop) {
        const Qt::DropAction action = SafeAction(e);
        if (action == Qt::IgnoreAction) {
            e->ignore();
        } else {
            WinSendMsg(hwnd, DM_DROP, MPFROMP(g_qtDrag), pos);
            e->setDropAction(action);
            e->accept();
        }
        // EndDrag clears g_qtDrag, so this is null if the drag was already ended while DM_DROP was
        // handled.
        if (g_qtDrag != nullptr) {
            EndDrag(g_qtDrag);
        }
        return true;
    }
    const USHORT reply = SHORT1FROMMR(WinSendMsg(hwnd, DM_DRAGOVER, MPFROMP(g_qtDrag), pos));
    const Qt::DropAction action = SafeAction(e);
    // After the drop branch the event is an enter or a move, and Qt derives QDragEnterEvent from
    // QDragMoveEvent.
    auto* move = static_cast<QDragMoveEvent*>(e);
    if (reply == DOR_DROP && action != Qt::IgnoreAction) {
        move->setDropAction(action);
        move->accept();
    } else if (e->type() == QEvent::DragEnter) {
        // Keep receiving moves: the answer may change with the position.
        move->setDropAction(Qt::IgnoreAction);
        move->accept();
    } else {
        move->ignore();
    }
    return true;
}

} // namespace pm::detail

using namespace pm::detail;

BOOL DrgAccessDraginfo(PDRAGINFO pdinfo) {
    DragBlock* b = Block(pdinfo);
    if (b == nullptr) {
        return FALSE;
    }
    // The count lets DrgFreeDraginfo refuse a release that has no matching access; it does not
    // prolong the block's life.
    ++b->access;
    return TRUE;
}

PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG ulIndex) {
    DragBlock* b = Block(pdinfo);
    if (b == nullptr || ulIndex >= b->items.size()) {
        return nullptr;
    }
    // Points into the block itself, so it must not be used after the drag ends.
    return &b->items[ulIndex];
}

ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo) {
    DragBlock* b = Block(pdinfo);
    return b != nullptr ? static_cast<ULONG>(b->items.size()) : 0;
}

ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
    const std::string* s = g_strings.Find(hstr);
    // Emptied before the handle is checked, so an unknown handle leaves an empty string rather
    // than old contents.
    if (pBuffer != nullptr && cbBuffer > 0) {
        pBuffer[0] = '\0';
    }
    if (s == nullptr) {
        return 0;
    }
    return static_cast<ULONG>(CopyOut(std::string_view(*s), static_cast<LONG>(cbBuffer), pBuffer));
}

ULONG DrgQueryStrNameLen(HSTR hstr) {
    const std::string* s = g_strings.Find(hstr);
    return s != nullptr ? static_cast<ULONG>(s->size()) : 0;
}

BOOL DrgFreeDraginfo(PDRAGINFO pdinfo) {
    DragBlock* b = Block(pdinfo);
    if (b == nullptr || b->access <= 0) {
        return FALSE;
    }
    --b->access;
    return TRUE;
}
