#pragma once

// The layout kit on a real window: a frame whose cell holds a list beside a stacked pair
// (notes above a fixed status line), with movable and fixed split bars, and the
// application's toolbar attached at the top. Written against pm/ and layout/ only.

#include "layout/toolbar.h"

constexpr ULONG kDemoFrame = 3000;
constexpr ULONG kDemoList = 3001;
constexpr ULONG kDemoNotes = 3002;
constexpr ULONG kDemoStatus = 3003;
constexpr ULONG kDemoRight = 3004;

// Registers the resources and the layout classes, builds the frame (not yet shown) with its
// toolbar. NULLHANDLE when it cannot be made.
HWND CreateLayoutDemo(HAB hab, PHWND toolbar);
