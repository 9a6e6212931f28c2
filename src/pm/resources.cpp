// The resource registry. It outlives anchor blocks: the application registers once.

#include "pm/detail/registry.h"
#include "pm/detail/text.h"

#include <map>
#include <string>

namespace {

// Holds the application's resources in one process-wide table per kind, keyed by id. The Register
// functions fill it, and a second registration of an id replaces the first. Readers go through
// LoadText for texts or Lookup for the rest, and both find nothing unless hmod is NULLHANDLE.
// Texts, picture paths and dialog templates are stored by value; menus and accelerator tables are
// only pointed to, so the caller's objects must stay alive.
struct Registry {
    std::map<ULONG, std::string> strings;
    std::map<ULONG, std::string> messages;
    std::map<ULONG, DialogTemplate> dialogs;
    std::map<ULONG, std::string> bitmaps;
    std::map<ULONG, std::string> pointers;
    std::map<ULONG, const MenuTemplate*> menus;
    std::map<ULONG, const AccelTable*> accels;
};

// Created on the first call, so it is there whichever code registers first.
Registry& R() {
    static Registry registry;
    return registry;
}

LONG LoadText(const std::map<ULONG, std::string>& table, HMODULE hmod, ULONG id, LONG cchMax,
              PSZ buffer) {
    // Emptied before the checks, so a failed load still leaves a terminated string.
    if (buffer != nullptr && cchMax > 0) {
        buffer[0] = '\0';
    }
    if (hmod != NULLHANDLE) {
        return 0;
    }
    auto it = table.find(id);
    if (it == table.end()) {
        return 0;
    }
    return pm::detail::CopyOut(std::string_view(it->second), cchMax, buffer);
}

template <class T>
const T* Lookup(const std::map<ULONG, T>& table, HMODULE hmod, ULONG id) {
    if (hmod != NULLHANDLE) {
        return nullptr;
    }
    auto it = table.find(id);
    // Points into the map; adding other ids leaves it valid, as std::map does not move its
    // elements.
    return it == table.end() ? nullptr : &it->second;
}

} // namespace

namespace pm::detail {

std::optional<std::string> BitmapPath(HMODULE hmod, ULONG id) {
    const std::string* p = Lookup(R().bitmaps, hmod, id);
    return p != nullptr ? std::optional<std::string>(*p) : std::nullopt;
}

std::optional<std::string> PointerPath(HMODULE hmod, ULONG id) {
    const std::string* p = Lookup(R().pointers, hmod, id);
    return p != nullptr ? std::optional<std::string>(*p) : std::nullopt;
}

} // namespace pm::detail

void RegisterStringResource(ULONG id, PCSZ text) {
    // A null text is registered as an empty one, since a std::string cannot be built from null.
    R().strings[id] = text != nullptr ? text : "";
}

void RegisterMessageResource(ULONG id, PCSZ text) {
    R().messages[id] = text != nullptr ? text : "";
}

void RegisterDialogResource(const DialogTemplate& dialog) {
    R().dialogs.insert_or_assign(dialog.id, dialog);
}

void RegisterBitmapResource(ULONG id, PCSZ picture) {
    R().bitmaps[id] = picture != nullptr ? picture : "";
}

void RegisterPointerResource(ULONG id, PCSZ picture) {
    R().pointers[id] = picture != nullptr ? picture : "";
}

void RegisterMenuResource(ULONG id, const MenuTemplate* menu) {
    R().menus[id] = menu;
}

void RegisterAccelTableResource(ULONG id, const AccelTable* table) {
    R().accels[id] = table;
}

const DialogTemplate* QueryDialogResource(HMODULE hmod, ULONG id) {
    return Lookup(R().dialogs, hmod, id);
}

const MenuTemplate* QueryMenuResource(HMODULE hmod, ULONG id) {
    // The map's value is itself a pointer, so Lookup gives a pointer to it; an id registered with
    // null reads like a missing one.
    const MenuTemplate* const* p = Lookup(R().menus, hmod, id);
    return p != nullptr ? *p : nullptr;
}

const AccelTable* QueryAccelTableResource(HMODULE hmod, ULONG id) {
    const AccelTable* const* p = Lookup(R().accels, hmod, id);
    return p != nullptr ? *p : nullptr;
}

LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    return LoadText(R().strings, hmod, id, cchMax, pchBuffer);
}

LONG WinLoadMessage(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
    return LoadText(R().messages, hmod, id, cchMax, pchBuffer);
}
