#pragma once

// Message numbers. The window system and its controls use the numbers below WM_USER; from
// WM_USER on they belong to the application. Ranges of the controls:
//   0x0400 static (SM_), 0x0420 button (BM_), 0x0440 entry field (EM_), 0x0460 list box (LM_),
//   0x0480 menu (MM_), 0x04C0 multi-line entry (MLM_), 0x0500 spin button (SPBM_),
//   0x0600 container (CM_), 0x0680 notebook (BKM_), 0x0700 direct manipulation (DM_).

#include "pm/types.h"

constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001; // mp1 control data, mp2 CREATESTRUCT*; TRUE fails
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_ENABLE = 0x0004; // mp1 new state
constexpr ULONG WM_SHOW = 0x0005;   // mp1 new state
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;            // mp1 old (cx, cy), mp2 new (cx, cy)
constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008; // mp1 SWP* about to be applied
constexpr ULONG WM_SETWINDOWPARAMS = 0x000A; // mp1 WNDPARAMS*
constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
constexpr ULONG WM_HITTEST = 0x000C;
constexpr ULONG WM_ACTIVATE = 0x000D; // mp1 TRUE when activated, mp2 the window
constexpr ULONG WM_SETFOCUS = 0x000F; // mp1 the other window, mp2 TRUE when gaining
constexpr ULONG WM_COMMAND = 0x0020;  // mp1 id, mp2 (CMDSRC_*, pointer used)
constexpr ULONG WM_SYSCOMMAND = 0x0021;
constexpr ULONG WM_HELP = 0x0022;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_TIMER = 0x0024; // mp1 timer id
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_QUIT = 0x002A;
constexpr ULONG WM_PRESPARAMCHANGED = 0x002F; // mp1 presentation parameter id
constexpr ULONG WM_CONTROL = 0x0030;          // mp1 (id, notification code), mp2 control data
constexpr ULONG WM_VSCROLL = 0x0031;
constexpr ULONG WM_HSCROLL = 0x0032;
constexpr ULONG WM_DRAWITEM = 0x0036;       // mp1 id, mp2 OWNERITEM*; reply TRUE when drawn
constexpr ULONG WM_MEASUREITEM = 0x0037;    // mp1 id, mp2 item; reply (height, width)
constexpr ULONG WM_CONTROLPOINTER = 0x0038; // mp1 id, mp2 pointer; reply the pointer to show
constexpr ULONG WM_INITDLG = 0x003B;        // mp1 focus window, mp2 creation parameter
constexpr ULONG WM_FORMATFRAME = 0x0041;    // mp1 SWP array, mp2 RECTL* client; reply count
constexpr ULONG WM_UPDATEFRAME = 0x0042;    // mp1 FCF_* flags that changed
constexpr ULONG WM_SETICON = 0x0047;        // mp1 pointer
constexpr ULONG WM_QUERYICON = 0x0048;
constexpr ULONG WM_QUERYBORDERSIZE = 0x004D; // mp1 POINTL* receiving the border width, height
constexpr ULONG WM_ERASEBACKGROUND = 0x004F; // mp1 HPS, mp2 RECTL*; TRUE asks the frame to erase
constexpr ULONG WM_QUERYFRAMECTLCOUNT = 0x0059;
constexpr ULONG WM_CONTEXTMENU = 0x006F; // mp1 pointer position, mp2 (0, from keyboard)

// Mouse: mp1 (x, y) in window coordinates, mp2 (hit-test code, KC_* shift state).
constexpr ULONG WM_MOUSEFIRST = 0x0070;
constexpr ULONG WM_MOUSEMOVE = 0x0070;
constexpr ULONG WM_BUTTON1DOWN = 0x0071;
constexpr ULONG WM_BUTTON1UP = 0x0072;
constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
constexpr ULONG WM_BUTTON2DOWN = 0x0074;
constexpr ULONG WM_BUTTON2UP = 0x0075;
constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
constexpr ULONG WM_BUTTON3DOWN = 0x0077;
constexpr ULONG WM_BUTTON3UP = 0x0078;
constexpr ULONG WM_BUTTON3DBLCLK = 0x0079;
constexpr ULONG WM_MOUSELAST = 0x0079;

// Keyboard: mp1 (KC_* flags, repeat count, scan code), mp2 (character, VK_* virtual key).
constexpr ULONG WM_CHAR = 0x007A;

// Sent to the window that held the pointer capture when a modal loop (a dialog, a message
// box, a menu, the file dialog, rectangle tracking) takes the mouse, or another window takes
// the capture: it holds the capture no longer. mp1 and mp2 are 0.
constexpr ULONG WM_CAPTURELOST = 0x007B;

constexpr ULONG WM_USER = 0x1000;

// Command sources (low half of WM_COMMAND's second parameter).
constexpr USHORT CMDSRC_PUSHBUTTON = 1;
constexpr USHORT CMDSRC_MENU = 2;
constexpr USHORT CMDSRC_ACCELERATOR = 3;
constexpr USHORT CMDSRC_OTHER = 0;

// WM_CHAR flags.
constexpr USHORT KC_NONE = 0x0000;
constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SCANCODE = 0x0004;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;
constexpr USHORT KC_PREVDOWN = 0x0080;
constexpr USHORT KC_LONEKEY = 0x0100;
constexpr USHORT KC_DEADKEY = 0x0200;
constexpr USHORT KC_COMPOSITE = 0x0400;
constexpr USHORT KC_INVALIDCOMP = 0x0800;

// Virtual keys.
constexpr USHORT VK_BUTTON1 = 0x01;
constexpr USHORT VK_BUTTON2 = 0x02;
constexpr USHORT VK_BUTTON3 = 0x03;
constexpr USHORT VK_BREAK = 0x04;
constexpr USHORT VK_BACKSPACE = 0x05;
constexpr USHORT VK_TAB = 0x06;
constexpr USHORT VK_BACKTAB = 0x07;
constexpr USHORT VK_NEWLINE = 0x08; // Enter on the main keyboard
constexpr USHORT VK_SHIFT = 0x09;
constexpr USHORT VK_CTRL = 0x0A;
constexpr USHORT VK_ALT = 0x0B;
constexpr USHORT VK_ALTGRAF = 0x0C;
constexpr USHORT VK_PAUSE = 0x0D;
constexpr USHORT VK_CAPSLOCK = 0x0E;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_SPACE = 0x10;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_END = 0x13;
constexpr USHORT VK_HOME = 0x14;
constexpr USHORT VK_LEFT = 0x15;
constexpr USHORT VK_UP = 0x16;
constexpr USHORT VK_RIGHT = 0x17;
constexpr USHORT VK_DOWN = 0x18;
constexpr USHORT VK_PRINTSCRN = 0x19;
constexpr USHORT VK_INSERT = 0x1A;
constexpr USHORT VK_DELETE = 0x1B;
constexpr USHORT VK_SCRLLOCK = 0x1C;
constexpr USHORT VK_NUMLOCK = 0x1D;
constexpr USHORT VK_ENTER = 0x1E; // Enter on the numeric keypad
constexpr USHORT VK_SYSRQ = 0x1F;
constexpr USHORT VK_F1 = 0x20; // VK_F1 + n - 1 is function key n, up to 24
constexpr USHORT VK_F2 = 0x21;
constexpr USHORT VK_F3 = 0x22;
constexpr USHORT VK_F4 = 0x23;
constexpr USHORT VK_F5 = 0x24;
constexpr USHORT VK_F6 = 0x25;
constexpr USHORT VK_F7 = 0x26;
constexpr USHORT VK_F8 = 0x27;
constexpr USHORT VK_F9 = 0x28;
constexpr USHORT VK_F10 = 0x29;
constexpr USHORT VK_F11 = 0x2A;
constexpr USHORT VK_F12 = 0x2B;
constexpr USHORT VK_MENU = VK_F10;

// Hit-test codes (WM_HITTEST replies, first half of a mouse message's second parameter).
constexpr USHORT HT_NORMAL = 0;
constexpr USHORT HT_TRANSPARENT = 0xFFFF;
constexpr USHORT HT_DISCARD = 0xFFFE;
constexpr USHORT HT_ERROR = 0xFFFD;
