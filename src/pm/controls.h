#pragma once

// The basic controls: static, button, entry field, spin button, list box and multi-line
// entry field. Each is a window class; its notifications go to its owner as WM_CONTROL
// (control id in the low half of the first parameter, the code in the high half, the
// control window as second parameter) or, for push buttons, WM_COMMAND. Keys a control does
// not use (Tab, Enter, Escape...) go on to its owner as WM_CHAR, which is how a dialog sees
// them.

#include "pm/win.h"

inline constexpr PCSZ WC_STATIC = "#S5";
inline constexpr PCSZ WC_BUTTON = "#B3";
inline constexpr PCSZ WC_ENTRYFIELD = "#E6";
inline constexpr PCSZ WC_SPINBUTTON = "#P32";
inline constexpr PCSZ WC_LISTBOX = "#L7";
inline constexpr PCSZ WC_MLE = "#M10";

// --- static -----------------------------------------------------------------------------

// SS_TEXT takes the DT_* alignment flags in its style (DT_LEFT | DT_TOP by default).
constexpr ULONG SS_TEXT = 0x0001;
constexpr ULONG SS_GROUPBOX = 0x0002;
constexpr ULONG SS_ICON = 0x0003;   // text "#id": pointer resource id; drawn centred
constexpr ULONG SS_BITMAP = 0x0004; // text "#id": bitmap resource id; sized to the bitmap
constexpr ULONG SS_FGNDRECT = 0x0005;
constexpr ULONG SS_HALFTONERECT = 0x0006;
constexpr ULONG SS_BKGNDRECT = 0x0007;
constexpr ULONG SS_FGNDFRAME = 0x0008;
constexpr ULONG SS_HALFTONEFRAME = 0x0009;
constexpr ULONG SS_BKGNDFRAME = 0x000A;
constexpr ULONG SS_SYSICON = 0x000B;
constexpr ULONG SS_AUTOSIZE = 0x0040;
constexpr ULONG SS_TYPEMASK = 0x000F;

constexpr ULONG SM_SETHANDLE = 0x0400; // mp1 the icon or bitmap; shown at once
constexpr ULONG SM_QUERYHANDLE = 0x0401;

// --- button -----------------------------------------------------------------------------

constexpr ULONG BS_PUSHBUTTON = 0x0000;
constexpr ULONG BS_CHECKBOX = 0x0001;
constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
constexpr ULONG BS_RADIOBUTTON = 0x0003;
constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
constexpr ULONG BS_3STATE = 0x0005;
constexpr ULONG BS_AUTO3STATE = 0x0006;
constexpr ULONG BS_USERBUTTON = 0x0007;
constexpr ULONG BS_PRIMARYSTYLES = 0x000F;
constexpr ULONG BS_BITMAP = 0x0040; // push button whose text "#id" names a bitmap resource
constexpr ULONG BS_TEXT = 0x0010;
constexpr ULONG BS_HELP = 0x0100;
constexpr ULONG BS_SYSCOMMAND = 0x0200;
constexpr ULONG BS_DEFAULT = 0x0400;
constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
constexpr ULONG BS_NOBORDER = 0x1000;
constexpr ULONG BS_NOCURSORSELECT = 0x2000;
constexpr ULONG BS_AUTOSIZE = 0x4000;

constexpr ULONG BM_CLICK = 0x0420; // as a click by the user
constexpr ULONG BM_QUERYCHECKINDEX = 0x0421;
constexpr ULONG BM_QUERYHILITE = 0x0422;
constexpr ULONG BM_SETHILITE = 0x0423;
constexpr ULONG BM_QUERYCHECK = 0x0424; // 0, 1, or 2 (indeterminate)
constexpr ULONG BM_SETCHECK = 0x0425;   // mp1 the state; gives the old one; no notification
constexpr ULONG BM_SETDEFAULT = 0x0426;

constexpr USHORT BN_CLICKED = 1;
constexpr USHORT BN_DBLCLICKED = 2;
constexpr USHORT BN_PAINT = 3;

// --- entry field ------------------------------------------------------------------------

constexpr ULONG ES_LEFT = 0x0000;
constexpr ULONG ES_CENTER = 0x0001;
constexpr ULONG ES_RIGHT = 0x0002;
constexpr ULONG ES_AUTOSCROLL = 0x0004;
constexpr ULONG ES_MARGIN = 0x0008; // a frame around the text (outside the given size)
constexpr ULONG ES_AUTOTAB = 0x0010;
constexpr ULONG ES_READONLY = 0x0020;
constexpr ULONG ES_COMMAND = 0x0040;
constexpr ULONG ES_UNREADABLE = 0x0080; // typed characters are not shown
constexpr ULONG ES_AUTOSIZE = 0x0200;
// Holds a secret, shown or not: assistive technology gets a password field without its text.
// Unreadable fields are secret too.
constexpr ULONG ES_SECRET = 0x0400;

// Until EM_SETTEXTLIMIT, at most this many characters can be typed; a longer text set by
// WinSetWindowText raises the limit to fit rather than being cut.
constexpr LONG ENTRYFIELD_DEFAULT_LIMIT = 32;

constexpr ULONG EM_QUERYCHANGED = 0x0440;
constexpr ULONG EM_QUERYSEL = 0x0441;
constexpr ULONG EM_SETSEL = 0x0442;       // mp1 (first, last)
constexpr ULONG EM_SETTEXTLIMIT = 0x0443; // mp1 the most characters
constexpr ULONG EM_CUT = 0x0444;
constexpr ULONG EM_COPY = 0x0445;
constexpr ULONG EM_CLEAR = 0x0446;
constexpr ULONG EM_PASTE = 0x0447;
constexpr ULONG EM_QUERYFIRSTCHAR = 0x0448;
constexpr ULONG EM_SETFIRSTCHAR = 0x0449;
constexpr ULONG EM_QUERYREADONLY = 0x044A;
constexpr ULONG EM_SETREADONLY = 0x044B;
constexpr ULONG EM_SETINSERTMODE = 0x044C;
// Ours: mp1 TRUE hides the typed characters (as ES_UNREADABLE does), FALSE shows them; the
// reply is whether they were hidden before. The style bit follows.
constexpr ULONG EM_SETUNREADABLE = 0x045F;

constexpr USHORT EN_SETFOCUS = 0x0001;
constexpr USHORT EN_KILLFOCUS = 0x0002;
constexpr USHORT EN_CHANGE = 0x0004;
constexpr USHORT EN_SCROLL = 0x0008;
constexpr USHORT EN_MEMERROR = 0x0010;
constexpr USHORT EN_OVERFLOW = 0x0020;

// --- spin button ------------------------------------------------------------------------

constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
constexpr ULONG SPBS_NUMERICONLY = 0x0001;
constexpr ULONG SPBS_READONLY = 0x0002;
constexpr ULONG SPBS_MASTER = 0x0010; // with its own arrows
constexpr ULONG SPBS_SERVANT = 0x0000;
constexpr ULONG SPBS_JUSTDEFAULT = 0x0000;
constexpr ULONG SPBS_JUSTLEFT = 0x0008;
constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
constexpr ULONG SPBS_JUSTCENTER = 0x000C;
constexpr ULONG SPBS_NOBORDER = 0x0020;
constexpr ULONG SPBS_FASTSPIN = 0x0100;
constexpr ULONG SPBS_PADWITHZEROS = 0x0080;

constexpr ULONG SPBM_OVERRIDESETLIMITS = 0x0500;
constexpr ULONG SPBM_QUERYLIMITS = 0x0501; // mp1 LONG* upper, mp2 LONG* lower
constexpr ULONG SPBM_SETTEXTLIMIT = 0x0502;
constexpr ULONG SPBM_SPINUP = 0x0503;
constexpr ULONG SPBM_SPINDOWN = 0x0504;
constexpr ULONG SPBM_QUERYVALUE = 0x0505;      // mp1 LONG*, mp2 (0, SPBQ_*); TRUE when valid
constexpr ULONG SPBM_SETLIMITS = 0x0506;       // mp1 upper, mp2 lower
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0507; // mp1 value; FALSE when outside the limits

constexpr USHORT SPBQ_UPDATEIFVALID = 0;
constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
constexpr USHORT SPBQ_DONOTUPDATE = 3;

constexpr USHORT SPBN_UPARROW = 0x020A;
constexpr USHORT SPBN_DOWNARROW = 0x020B;
constexpr USHORT SPBN_ENDSPIN = 0x020C;
constexpr USHORT SPBN_CHANGE = 0x020D;
constexpr USHORT SPBN_SETFOCUS = 0x020E;
constexpr USHORT SPBN_KILLFOCUS = 0x020F;

// --- list box ---------------------------------------------------------------------------

constexpr ULONG LS_MULTIPLESEL = 0x0001;
constexpr ULONG LS_OWNERDRAW = 0x0002; // rows are drawn by the owner (WM_DRAWITEM)
constexpr ULONG LS_NOADJUSTPOS = 0x0004;
constexpr ULONG LS_HORZSCROLL = 0x0008;
constexpr ULONG LS_EXTENDEDSEL = 0x0010;

constexpr LONG LIT_CURSOR = -4;
constexpr LONG LIT_ERROR = -3;
constexpr LONG LIT_MEMERROR = -2;
constexpr LONG LIT_NONE = -1;
constexpr LONG LIT_FIRST = -1;
constexpr LONG LIT_END = -1;
constexpr LONG LIT_SORTASCENDING = -2;
constexpr LONG LIT_SORTDESCENDING = -3;

constexpr ULONG LM_QUERYITEMCOUNT = 0x0460;
constexpr ULONG LM_INSERTITEM = 0x0461; // mp1 index or LIT_*, mp2 text; gives the index
constexpr ULONG LM_SETTOPINDEX = 0x0462;
constexpr ULONG LM_DELETEITEM = 0x0463;
constexpr ULONG LM_SELECTITEM = 0x0464;     // mp1 index (LIT_NONE: all), mp2 TRUE selects
constexpr ULONG LM_QUERYSELECTION = 0x0465; // mp1 LIT_FIRST or the previous; LIT_NONE if none
constexpr ULONG LM_SETITEMTEXT = 0x0466;    // mp1 index, mp2 text
constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0467;
constexpr ULONG LM_QUERYITEMTEXT = 0x0468; // mp1 (index, buffer size), mp2 buffer
constexpr ULONG LM_SETITEMHANDLE = 0x0469;
constexpr ULONG LM_QUERYITEMHANDLE = 0x046A;
constexpr ULONG LM_SEARCHSTRING = 0x046B;
constexpr ULONG LM_SETITEMHEIGHT = 0x046C;
constexpr ULONG LM_QUERYTOPINDEX = 0x046D;
constexpr ULONG LM_DELETEALL = 0x046E;

constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_SETFOCUS = 2;
constexpr USHORT LN_KILLFOCUS = 3;
constexpr USHORT LN_SCROLL = 4;
constexpr USHORT LN_ENTER = 5;

// What WM_DRAWITEM of an owner-drawn list box passes, by address, to the owner. The
// rectangle is in the list's coordinates and hps draws there. An owner that draws the row
// replies TRUE; the list then highlights the row itself only when fsState and fsStateOld
// still differ, so an owner that draws its own highlight clears both.
struct OWNERITEM {
    HWND hwnd;
    HPS hps;
    ULONG fsState;
    ULONG fsAttribute;
    ULONG fsStateOld;
    ULONG fsAttributeOld;
    RECTL rclItem;
    LONG idItem;
    ULONG_PTR hItem;
};
using POWNERITEM = OWNERITEM*;

// --- multi-line entry field -------------------------------------------------------------

constexpr ULONG MLS_WORDWRAP = 0x0001;
constexpr ULONG MLS_BORDER = 0x0002;
constexpr ULONG MLS_VSCROLL = 0x0004;
constexpr ULONG MLS_HSCROLL = 0x0008;
constexpr ULONG MLS_READONLY = 0x0010;
constexpr ULONG MLS_IGNORETAB = 0x0020;

constexpr ULONG MLM_SETTEXTLIMIT = 0x04C0;
constexpr ULONG MLM_QUERYTEXTLIMIT = 0x04C1;
constexpr ULONG MLM_QUERYCHANGED = 0x04C2;
constexpr ULONG MLM_SETCHANGED = 0x04C3;
constexpr ULONG MLM_SETREADONLY = 0x04C4;
constexpr ULONG MLM_QUERYREADONLY = 0x04C5;
constexpr ULONG MLM_SETSEL = 0x04C6;
constexpr ULONG MLM_QUERYTEXTLENGTH = 0x04C7;
constexpr ULONG MLM_INSERT = 0x04C8;

constexpr USHORT MLN_OVERFLOW = 0x0001;
constexpr USHORT MLN_CHANGE = 0x0004;
constexpr USHORT MLN_SETFOCUS = 0x0008;
constexpr USHORT MLN_KILLFOCUS = 0x0009;
