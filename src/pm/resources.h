#pragma once

// The application's resources, by id: strings, messages, dialog templates, bitmaps, pointers
// (icons), menu templates and accelerator tables. The application fills the registry at
// start-up by calling the Register functions from an explicit registration routine (never
// from static initialisers); the Win/Gpi loaders read it with hmod NULLHANDLE.
//
// Pictures are named by a Qt resource path (":/...", compiled in with qt_add_resources) or a
// file path; SVG and PNG are read, and for pointers also ICO. A bitmap or pointer keeps the
// picture's own size (an SVG's declared width and height).

#include "pm/dialogs.h"

struct MenuTemplate; // defined with the menu control
struct AccelTable;   // defined with the accelerator tables

void RegisterStringResource(ULONG id, PCSZ text);
void RegisterMessageResource(ULONG id, PCSZ text);
// The template and the items it spans must outlive the registry (static data).
void RegisterDialogResource(const DialogTemplate& dialog);
void RegisterBitmapResource(ULONG id, PCSZ picture);
void RegisterPointerResource(ULONG id, PCSZ picture);
void RegisterMenuResource(ULONG id, const MenuTemplate* menu);
void RegisterAccelTableResource(ULONG id, const AccelTable* table);

// Null when the id is not registered.
const DialogTemplate* QueryDialogResource(HMODULE hmod, ULONG id);
const MenuTemplate* QueryMenuResource(HMODULE hmod, ULONG id);
const AccelTable* QueryAccelTableResource(HMODULE hmod, ULONG id);

// Copy the text into the buffer (at most cchMax - 1 bytes and a terminating zero) and give
// its length; 0 and an empty buffer when the id is not registered.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
LONG WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
