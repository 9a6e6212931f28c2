#pragma once

// Presentation spaces and drawing. WinBeginPaint inside WM_PAINT draws on the window;
// WinGetPS outside it draws on a layer over the window that stays until the window is next
// painted for another reason (an invalidation, a resize). Colours are CLR_* indices until
// GpiCreateLogColorTable switches the space to RGB values (0xRRGGBB).

#include "pm/win.h"

// Colour indices.
constexpr LONG CLR_ERROR = -255;
constexpr LONG CLR_FALSE = -5;
constexpr LONG CLR_TRUE = -4;
constexpr LONG CLR_DEFAULT = -3;
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BACKGROUND = 0;
constexpr LONG CLR_BLUE = 1;
constexpr LONG CLR_RED = 2;
constexpr LONG CLR_PINK = 3;
constexpr LONG CLR_GREEN = 4;
constexpr LONG CLR_CYAN = 5;
constexpr LONG CLR_YELLOW = 6;
constexpr LONG CLR_NEUTRAL = 7;
constexpr LONG CLR_DARKGRAY = 8;
constexpr LONG CLR_DARKBLUE = 9;
constexpr LONG CLR_DARKRED = 10;
constexpr LONG CLR_DARKPINK = 11;
constexpr LONG CLR_DARKGREEN = 12;
constexpr LONG CLR_DARKCYAN = 13;
constexpr LONG CLR_BROWN = 14;
constexpr LONG CLR_PALEGRAY = 15;

// System colours: the desktop theme's colours, accepted wherever a colour is, and as negative
// 4-byte values of PP_BACKGROUNDCOLOR and PP_FOREGROUNDCOLOR.
constexpr LONG SYSCLR_WINDOWSTATICTEXT = -10;
constexpr LONG SYSCLR_SCROLLBAR = -11;
constexpr LONG SYSCLR_BACKGROUND = -12;
constexpr LONG SYSCLR_ACTIVETITLE = -13;
constexpr LONG SYSCLR_INACTIVETITLE = -14;
constexpr LONG SYSCLR_MENU = -15;
constexpr LONG SYSCLR_WINDOWTEXT = -16;
constexpr LONG SYSCLR_WINDOW = -17; // the background of fields, lists and containers
constexpr LONG SYSCLR_WINDOWFRAME = -18;
constexpr LONG SYSCLR_MENUTEXT = -19;
constexpr LONG SYSCLR_TITLETEXT = -20;
constexpr LONG SYSCLR_ACTIVEBORDER = -21;
constexpr LONG SYSCLR_INACTIVEBORDER = -22;
constexpr LONG SYSCLR_APPWORKSPACE = -23;
constexpr LONG SYSCLR_HELPBACKGROUND = -24;
constexpr LONG SYSCLR_HELPTEXT = -25;
constexpr LONG SYSCLR_OUTPUTTEXT = -26;
constexpr LONG SYSCLR_ICONTEXT = -27;
constexpr LONG SYSCLR_DIALOGBACKGROUND = -28;
constexpr LONG SYSCLR_HILITEFOREGROUND = -29;
constexpr LONG SYSCLR_HILITEBACKGROUND = -30;
constexpr LONG SYSCLR_SHADOW = -31;
constexpr LONG SYSCLR_BUTTONDEFAULT = -32;
constexpr LONG SYSCLR_BUTTONDARK = -39;
constexpr LONG SYSCLR_BUTTONMIDDLE = -40; // the face of buttons and bars
constexpr LONG SYSCLR_BUTTONLIGHT = -41;
constexpr LONG SYSCLR_FIELDBACKGROUND = -42;
constexpr LONG SYSCLR_ENTRYFIELD = -43;
constexpr LONG SYSCLR_MENUHILITE = -44;
constexpr LONG SYSCLR_MENUHILITEBGND = -45;
constexpr LONG SYSCLR_MENUDISABLEDTEXT = -46;
constexpr LONG SYSCLR_SHADOWTEXT = -47;
constexpr LONG SYSCLR_PAGEBACKGROUND = -48;

// The RGB value of a system colour.
LONG WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG lReserved);

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);

BOOL GpiSetColor(HPS hps, LONG lColor);
LONG GpiQueryColor(HPS hps);
BOOL GpiSetBackColor(HPS hps, LONG lColor);
LONG GpiQueryBackColor(HPS hps);
constexpr ULONG LCOLF_DEFAULT = 0;
constexpr ULONG LCOLF_INDRGB = 1;
constexpr ULONG LCOLF_CONSECRGB = 2;
constexpr ULONG LCOLF_RGB = 3;
// With LCOLF_RGB, colours are RGB values from then on; with LCOLF_DEFAULT, indices again.
BOOL GpiCreateLogColorTable(HPS hps, ULONG flOptions, LONG lFormat, LONG lStart, LONG lCount,
                            const LONG* alTable);

BOOL GpiMove(HPS hps, const POINTL* pptl);
BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptl);
BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptl);
// Draws from the current position to pptl, both end points included, and moves there.
LONG GpiLine(HPS hps, const POINTL* pptl);
constexpr LONG DRO_FILL = 1;
constexpr LONG DRO_OUTLINE = 2;
constexpr LONG DRO_OUTLINEFILL = 3;
// The rectangle with corners at the current position and pptl, both included.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG lHRound, LONG lVRound);
BOOL GpiSetPel(HPS hps, const POINTL* pptl);
LONG GpiQueryPel(HPS hps, const POINTL* pptl);
BOOL GpiErase(HPS hps);
constexpr LONG LINETYPE_DEFAULT = 0;
constexpr LONG LINETYPE_DOT = 1;
constexpr LONG LINETYPE_SHORTDASH = 2;
constexpr LONG LINETYPE_SOLID = 7;
BOOL GpiSetLineType(HPS hps, LONG lLineType);

// Text at a point: the point is on the baseline at the text's left.
BOOL GpiCharStringAt(HPS hps, const POINTL* pptl, LONG lCount, PCSZ pchString);
BOOL GpiCharString(HPS hps, LONG lCount, PCSZ pchString);
constexpr LONG TXTBOX_TOPLEFT = 0;
constexpr LONG TXTBOX_BOTTOMLEFT = 1;
constexpr LONG TXTBOX_TOPRIGHT = 2;
constexpr LONG TXTBOX_BOTTOMRIGHT = 3;
constexpr LONG TXTBOX_CONCAT = 4;
constexpr LONG TXTBOX_COUNT = 5;
// The corners of the box the text takes, relative to its start on the baseline.
BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints);

constexpr int FACESIZE = 32;
struct FONTMETRICS {
    CHAR szFamilyname[FACESIZE];
    CHAR szFacename[FACESIZE];
    LONG lEmHeight;
    LONG lXHeight;
    LONG lMaxAscender;
    LONG lMaxDescender;
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;
    LONG lExternalLeading;
    LONG lAveCharWidth;
    LONG lMaxCharInc;
    LONG lEmInc;
    LONG lMaxBaselineExt;
    SHORT sNominalPointSize;
};
using PFONTMETRICS = FONTMETRICS*;
BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics);

// Text in a rectangle. cchText -1 means up to the terminating zero. Gives the bytes drawn.
constexpr ULONG DT_LEFT = 0x00000000;
constexpr ULONG DT_QUERYEXTENT = 0x00000002;
constexpr ULONG DT_UNDERSCORE = 0x00000010;
constexpr ULONG DT_STRIKEOUT = 0x00000020;
constexpr ULONG DT_TEXTATTRS = 0x00000040; // the space's colours instead of the arguments
constexpr ULONG DT_EXTERNALLEADING = 0x00000080;
constexpr ULONG DT_CENTER = 0x00000100;
constexpr ULONG DT_RIGHT = 0x00000200;
constexpr ULONG DT_TOP = 0x00000000;
constexpr ULONG DT_VCENTER = 0x00000400;
constexpr ULONG DT_BOTTOM = 0x00000800;
constexpr ULONG DT_HALFTONE = 0x00001000;
constexpr ULONG DT_MNEMONIC = 0x00002000; // "~x" shows x underlined
constexpr ULONG DT_WORDBREAK = 0x00004000;
constexpr ULONG DT_ERASERECT = 0x00008000; // fill with the background colour first
LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd);
BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor);
constexpr ULONG DB_PATCOPY = 0x0000;
constexpr ULONG DB_RAISED = 0x0400;
constexpr ULONG DB_DEPRESSED = 0x0800;
// A border cx wide and cy high inside the rectangle, raised or sunken with the colours given.
BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG flCmd);

// Bitmaps. A bitmap from GpiLoadBitmap or WinGetSysBitmap belongs to the caller: release it
// with GpiDeleteBitmap.
struct BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
};
using PBITMAPINFOHEADER2 = BITMAPINFOHEADER2*;

// A bitmap resource (hmod NULLHANDLE: the application's), at its own size when cx and cy are
// 0, else scaled to cx by cy.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG id, LONG cx, LONG cy);
BOOL GpiDeleteBitmap(HBITMAP hbm);
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);

constexpr LONG SBMP_MENUCHECK = 1;
constexpr LONG SBMP_CHECKBOXES = 2;
constexpr LONG SBMP_BTNCORNERS = 3;
HBITMAP WinGetSysBitmap(HWND hwndDesktop, ULONG ibm);

constexpr ULONG DBM_NORMAL = 0x0000;
constexpr ULONG DBM_INVERT = 0x0001;
constexpr ULONG DBM_HALFTONE = 0x0002;
constexpr ULONG DBM_STRETCH = 0x0004;    // pptlDst is then a RECTL*
constexpr ULONG DBM_IMAGEATTRS = 0x0008; // the space's colours for two-colour bitmaps
// pwrcSrc selects a part of the bitmap (null: all of it); pptlDst is the lower-left corner.
BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst,
                   LONG clrFore, LONG clrBack, ULONG fl);

constexpr ULONG DP_NORMAL = 0x0000;
constexpr ULONG DP_HALFTONED = 0x0001;
constexpr ULONG DP_INVERTED = 0x0002;
constexpr ULONG DP_MINI = 0x0004;
// An icon with its lower-left corner at (x, y), at icon size or (DP_MINI) half of it.
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs);
