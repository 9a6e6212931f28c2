// The clipboard: text blocks in the process code page handed to the desktop's clipboard.

#include "pm/clipboard.h"

#include "os/sharedmem.h"
#include "pm/detail/core.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

namespace pm::detail {

namespace {

// Both blocks belong to the clipboard once stored here. The first outlives WinCloseClipbrd, so
// that later queries can return it.
struct Clipboard {
    bool open = false;
    bool changed = false;
    PVOID block = nullptr;      // the text block the clipboard took over
    PVOID queryBlock = nullptr; // a copy of another application's text, for queries
};

Clipboard g_clip;

// Takes the pointer by reference and clears it, so a second call does nothing.
void Free(PVOID& block) {
    if (block != nullptr) {
        DosFreeMem(block);
        block = nullptr;
    }
}

bool Valid(HAB hab) {
    return hab != NULLHANDLE && hab == AnchorBlock();
}

} // namespace

void ReleaseClipboard() {
    Free(g_clip.block);
    Free(g_clip.queryBlock);
    g_clip.open = false;
    g_clip.changed = false;
}

} // namespace pm::detail

using namespace pm::detail;

BOOL WinOpenClipbrd(HAB hab) {
    if (!Valid(hab) || g_clip.open) {
        return FALSE;
    }
    g_clip.open = true;
    // Opening and closing without a change in between leaves the desktop's clipboard as it was.
    g_clip.changed = false;
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB hab) {
    if (!Valid(hab) || !g_clip.open) {
        return FALSE;
    }
    // The desktop still shows the old content; it is cleared or replaced in WinCloseClipbrd.
    Free(g_clip.block);
    g_clip.changed = true;
    return TRUE;
}

BOOL WinSetClipbrdData(HAB hab, ULONG_PTR ulData, ULONG fmt, ULONG rgfFmtInfo) {
    if (!Valid(hab) || !g_clip.open || fmt != CF_TEXT || (rgfFmtInfo & CFI_POINTER) == 0) {
        return FALSE;
    }
    PVOID block = reinterpret_cast<PVOID>(ulData);
    ULONG size = 0;
    if (block == nullptr || DosQueryMemSize(block, &size) != NO_ERROR) {
        return FALSE;
    }
    // Setting the same block again must not free it, or the clipboard would keep a dangling
    // address.
    if (g_clip.block != block) {
        Free(g_clip.block);
    }
    g_clip.block = block;
    g_clip.changed = true;
    return TRUE;
}

ULONG_PTR WinQueryClipbrdData(HAB hab, ULONG fmt) {
    if (!Valid(hab) || fmt != CF_TEXT) {
        return 0;
    }
    const QString text = QGuiApplication::clipboard()->text();
    // No text and an empty text both give 0.
    if (text.isEmpty()) {
        return 0;
    }
    if (g_clip.block != nullptr) {
        // Still our own text: the block itself.
        ULONG size = 0;
        DosQueryMemSize(g_clip.block, &size);
        const auto* bytes = static_cast<const char*>(g_clip.block);
        // The text is compared, since another application may have replaced it while our block is
        // still held. strnlen stops at the block's size if there is no terminator.
        if (ToQt(std::string_view(bytes, strnlen(bytes, size))) == text) {
            return reinterpret_cast<ULONG_PTR>(g_clip.block);
        }
    }
    std::string bytes = FromQt(text);
    // Each new copy replaces the last, so an address from an earlier query is no longer valid.
    Free(g_clip.queryBlock);
    // One byte more for the terminator: "abc" takes 4.
    if (DosAllocSharedMem(&g_clip.queryBlock, nullptr, static_cast<ULONG>(bytes.size() + 1),
                          PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GIVEABLE) != NO_ERROR) {
        g_clip.queryBlock = nullptr;
        return 0;
    }
    std::memcpy(g_clip.queryBlock, bytes.c_str(), bytes.size() + 1);
    return reinterpret_cast<ULONG_PTR>(g_clip.queryBlock);
}

BOOL WinCloseClipbrd(HAB hab) {
    if (!Valid(hab) || !g_clip.open) {
        return FALSE;
    }
    g_clip.open = false;
    if (!g_clip.changed) {
        return TRUE;
    }
    g_clip.changed = false;
    QClipboard* cb = QGuiApplication::clipboard();
    // Emptied with nothing set afterwards.
    if (g_clip.block == nullptr) {
        cb->clear();
        return TRUE;
    }
    ULONG size = 0;
    DosQueryMemSize(g_clip.block, &size);
    const auto* bytes = static_cast<const char*>(g_clip.block);
    const std::size_t length = strnlen(bytes, size);
    auto* mime = new QMimeData;
    // The mime data gets its own converted copy, so the block stays with g_clip.
    mime->setText(ToQt(std::string_view(bytes, length)));
    // Clipboard managers keep no history of what is marked secret.
    mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // Qt's clipboard takes ownership of the mime object, so it is not deleted here.
    cb->setMimeData(mime);
    return TRUE;
}
