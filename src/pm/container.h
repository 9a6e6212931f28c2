#pragma once

// The container: records shown as icons (with their text under them), as names or texts, or
// as a details view of columns, which may be split into a left pane up to a given column and
// a right pane that scrolls on its own.
//
// Records are memory the container allocates (CM_ALLOCRECORD): the container's own part, a
// RECORDCORE (or MINIRECORDCORE with CCS_MINIRECORDCORE), followed by as many extra bytes as
// asked for, zeroed, which belong to the application. The texts the records and columns show
// are the application's: the container only points at them and never copies, changes or
// releases them. preccNextRecord links the records of one allocation; inserting does not
// change it, and the container keeps its own item order, which CM_QUERYRECORD walks (filtered
// records included) and which CM_SORTRECORD sets. Records removed without CMA_FREE stay
// allocated (for inserting again, here); whatever is still allocated is freed with the
// container. FIELDINFO columns work the same way: pNextFieldInfo links an allocation.
//
// The sort comparison and the filter predicate are the caller's functions, called
// synchronously inside CM_SORTRECORD and CM_FILTER; they must not send the container
// messages that change it. The view is virtual: nothing is laid out for records that do not
// show, so a container holds hundreds of thousands of records.
//
// In-place editing: a click on the selected record's text (after the double-click time, so
// that a double click stays one) or F2 opens an edit window, a WC_MLE child of the container
// with id CID_MLE, over the text; never for a read-only column (CFA_FIREADONLY, or one that
// shows no text), a read-only record (CRA_RECORDREADONLY) or a CCS_READONLY container. Enter,
// Tab or moving the focus elsewhere ends it: the owner receives WM_CONTROL CN_ENDEDIT with a
// CNREDITDATA while the edit window still holds the new text, which the owner reads and stores
// (the container stores nothing). Escape ends it without CN_ENDEDIT.
//
// Notifications to the owner (WM_CONTROL, the code in the high half of the first parameter,
// the second parameter as given): CN_ENTER (NOTIFYRECORDENTER*) for Enter or a double click on
// a record, CN_CONTEXTMENU (the record under the pointer, or the selected record when the
// keyboard asked, or null) for a click of the second button or the context-menu key,
// CN_EMPHASIS (NOTIFYRECORDEMPHASIS*) when a record's selection or cursor changes,
// CN_BEGINEDIT and CN_ENDEDIT (CNREDITDATA*), CN_SETFOCUS and CN_KILLFOCUS (the container).
// A click of the second button also selects the record under the pointer.
//
// PP_BACKGROUNDCOLOR and PP_FOREGROUNDCOLOR colour the records' area (SYSCLR_WINDOW, -17, is
// the default background).

#include "pm/win.h"

inline constexpr PCSZ WC_CONTAINER = "#C37";

// Container styles.
constexpr ULONG CCS_EXTENDSEL = 0x0001;
constexpr ULONG CCS_MULTIPLESEL = 0x0002;
constexpr ULONG CCS_SINGLESEL = 0x0004; // the default: at most one record is selected
constexpr ULONG CCS_AUTOPOSITION = 0x0008;
constexpr ULONG CCS_VERIFYPOINTERS = 0x0010;
constexpr ULONG CCS_READONLY = 0x0020;
constexpr ULONG CCS_MINIRECORDCORE = 0x0040;

// The edit window's id, and the ids that name the details view's panes in CNREDITDATA.
constexpr ULONG CID_MLE = 0x7FF0;
constexpr ULONG CID_LEFTDVWND = 0x7FF7;
constexpr ULONG CID_RIGHTDVWND = 0x7FF8;

// Views and attributes (CNRINFO.flWindowAttr).
constexpr ULONG CV_TEXT = 0x00000001;              // the records' pszText, in a list
constexpr ULONG CV_NAME = 0x00000002;              // icon and pszName side by side, in a list
constexpr ULONG CV_ICON = 0x00000004;              // icons with pszIcon under them, in rows
constexpr ULONG CV_DETAIL = 0x00000008;            // the columns
constexpr ULONG CV_FLOW = 0x00000010;              // name and text views flow into more columns
constexpr ULONG CV_MINI = 0x00000020;              // small icons (the mini-icon where there is one)
constexpr ULONG CA_DETAILSVIEWTITLES = 0x00010000; // column titles over the details view
constexpr ULONG CA_DRAWICON = 0x00040000;

// Record attributes (RECORDCORE.flRecordAttr, emphasis).
constexpr ULONG CRA_SELECTED = 0x00000001;
constexpr ULONG CRA_TARGET = 0x00000002;
constexpr ULONG CRA_CURSORED = 0x00000004;
constexpr ULONG CRA_INUSE = 0x00000008;
constexpr ULONG CRA_FILTERED = 0x00000010; // hidden by the last CM_FILTER
constexpr ULONG CRA_RECORDREADONLY = 0x00000040;
constexpr ULONG CRA_SOURCE = 0x00004000;

// Positions, orders and flags (the meaning depends on the message).
constexpr ULONG CMA_TOP = 0x0001; // z-order of RECORDINSERT
constexpr ULONG CMA_BOTTOM = 0x0002;
constexpr ULONG CMA_LEFT = 0x0004;
constexpr ULONG CMA_RIGHT = 0x0008;
constexpr ULONG CMA_FIRST = 0x0010; // as a record or column pointer, or a query order
constexpr ULONG CMA_LAST = 0x0020;
constexpr ULONG CMA_END = 0x0040;
constexpr ULONG CMA_PREV = 0x0080;
constexpr ULONG CMA_NEXT = 0x0100;
constexpr ULONG CMA_HORIZONTAL = 0x0200;
constexpr ULONG CMA_VERTICAL = 0x0400;
constexpr ULONG CMA_ICON = 0x0800; // parts of a record (QUERYRECORDRECT.fsExtent)
constexpr ULONG CMA_TEXT = 0x1000;
constexpr ULONG CMA_PARTIAL = 0x2000; // QUERYRECFROMRECT.fsSearch
constexpr ULONG CMA_COMPLETE = 0x4000;
constexpr ULONG CMA_ITEMORDER = 0x0001; // searches in item order
constexpr ULONG CMA_ZORDER = 0x0008;
constexpr ULONG CMA_FREE = 0x0001; // CM_REMOVERECORD, CM_REMOVEDETAILFIELDINFO
constexpr ULONG CMA_INVALIDATE = 0x0002;
constexpr ULONG CMA_NOREPOSITION = 0x0004; // CM_INVALIDATERECORD
constexpr ULONG CMA_TEXTCHANGED = 0x0008;
constexpr ULONG CMA_ERASE = 0x0010;

// Which CNRINFO fields CM_SETCNRINFO sets.
constexpr ULONG CMA_PFIELDINFOLAST = 0x0002;
constexpr ULONG CMA_FLWINDOWATTR = 0x0010;
constexpr ULONG CMA_SLBITMAPORICON = 0x0200;
constexpr ULONG CMA_XVERTSPLITBAR = 0x4000;

// Column data and titles (FIELDINFO.flData, flTitle).
constexpr ULONG CFA_BITMAPORICON = 0x00000001; // a pointer or bitmap handle
constexpr ULONG CFA_STRING = 0x00000004;       // a PSZ
constexpr ULONG CFA_ULONG = 0x00000008;
constexpr ULONG CFA_DATE = 0x00000010; // a CDATE
constexpr ULONG CFA_TIME = 0x00000020; // a CTIME
constexpr ULONG CFA_TYPEMASK = 0x0000003F;
constexpr ULONG CFA_LEFT = 0x00000100; // left is the default
constexpr ULONG CFA_RIGHT = 0x00000200;
constexpr ULONG CFA_CENTER = 0x00000400;
constexpr ULONG CFA_TOP = 0x00000800;
constexpr ULONG CFA_VCENTER = 0x00001000; // the default
constexpr ULONG CFA_BOTTOM = 0x00002000;
constexpr ULONG CFA_INVISIBLE = 0x00010000;
constexpr ULONG CFA_SEPARATOR = 0x00020000;     // a vertical line right of the column
constexpr ULONG CFA_HORZSEPARATOR = 0x00040000; // a line under the column's title
constexpr ULONG CFA_OWNER = 0x00080000;
constexpr ULONG CFA_FIREADONLY = 0x00100000;      // the data is not edited in place
constexpr ULONG CFA_FITITLEREADONLY = 0x00200000; // the title is not edited (none is)
// The column's texts are secrets (passwords): assistive technology never reads them, and their
// in-place editor is a secret field.
constexpr ULONG CFA_SECRET = 0x00400000;

struct MINIRECORDCORE {
    ULONG cb; // the container's part: sizeof(MINIRECORDCORE)
    ULONG flRecordAttr;
    POINTL ptlIcon;
    MINIRECORDCORE* preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
};
using PMINIRECORDCORE = MINIRECORDCORE*;

// The first fields are those of MINIRECORDCORE.
struct RECORDCORE {
    ULONG cb; // sizeof(RECORDCORE); the application's bytes follow at this offset
    ULONG flRecordAttr;
    POINTL ptlIcon;
    RECORDCORE* preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
    HPOINTER hptrMiniIcon;
    HBITMAP hbmBitmap;
    HBITMAP hbmMiniBitmap;
    PVOID pTreeItemDesc;
    PSZ pszText;
    PSZ pszName;
    PSZ pszTree;
};
using PRECORDCORE = RECORDCORE*;

struct CDATE {
    UCHAR day;
    UCHAR month;
    USHORT year;
};

struct CTIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR ucReserved;
};

struct FIELDINFO {
    ULONG cb;
    ULONG flData;     // CFA_ type and how the data shows
    ULONG flTitle;    // CFA_STRING or CFA_BITMAPORICON, and alignment
    PVOID pTitleData; // the title text, or a pointer or bitmap handle
    ULONG offStruct;  // where in the record the column's data lies
    PVOID pUserData;
    FIELDINFO* pNextFieldInfo;
    ULONG cxWidth; // 0: the container's choice
};
using PFIELDINFO = FIELDINFO*;

struct FIELDINFOINSERT {
    ULONG cb;
    PFIELDINFO pFieldInfoOrder; // CMA_FIRST, CMA_END, or the column to insert after
    ULONG fInvalidateFieldInfo;
    ULONG cFieldInfoInsert; // columns from mp1 along pNextFieldInfo
};

struct RECORDINSERT {
    ULONG cb;
    PRECORDCORE pRecordOrder;  // CMA_FIRST, CMA_END, or the record to insert after
    PRECORDCORE pRecordParent; // null (no tree view)
    ULONG fInvalidateRecord;   // TRUE: shown at once
    ULONG zOrder;              // CMA_TOP or CMA_BOTTOM
    ULONG cRecordsInsert;      // records from mp1 along preccNextRecord
};

struct CNRINFO {
    ULONG cb;
    PFIELDINFO pFieldInfoLast; // the last column of the left pane; null: no split
    ULONG flWindowAttr;        // CV_ and CA_ values
    ULONG cRecords;            // (query) records inserted
    SIZEL slBitmapOrIcon;      // icon size; 0: the system's
    ULONG cFields;             // (query) columns inserted
    LONG xVertSplitbar;        // the split bar's distance from the left edge; -1: none
};
using PCNRINFO = CNRINFO*;

struct CNREDITDATA {
    ULONG cb;
    HWND hwndCnr;
    PRECORDCORE pRecord;
    PFIELDINFO pFieldInfo; // null for the record's own text
    PSZ* ppszText;         // where the record keeps the edited text
    ULONG cbText;          // the new text's length in bytes (at CN_ENDEDIT)
    ULONG id;              // CID_LEFTDVWND, CID_RIGHTDVWND, or the container's id
};
using PCNREDITDATA = CNREDITDATA*;

struct NOTIFYRECORDENTER {
    HWND hwndCnr;
    ULONG fKey; // TRUE for Enter, FALSE for a double click
    PRECORDCORE pRecord;
};

struct NOTIFYRECORDEMPHASIS {
    HWND hwndCnr;
    PRECORDCORE pRecord;
    ULONG fEmphasisMask; // the attribute that changed
};

struct QUERYRECORDRECT {
    ULONG cb;
    PRECORDCORE pRecord;
    ULONG fRightSplitWindow; // TRUE: the right pane of a split details view
    ULONG fsExtent;          // CMA_ICON, CMA_TEXT or both
};

struct QUERYRECFROMRECT {
    ULONG cb;
    RECTL rect;     // in the container's coordinates
    ULONG fsSearch; // CMA_PARTIAL or CMA_COMPLETE, with CMA_ITEMORDER
};

// The caller's sort comparison (negative, zero, positive as p1 comes before, with or after
// p2) and filter predicate (TRUE shows the record); pStorage is what the message passed.
using PFNCNRSORT = SHORT (*)(PRECORDCORE p1, PRECORDCORE p2, PVOID pStorage);
using PFNCNRFILTER = BOOL (*)(PRECORDCORE p, PVOID pStorage);

// Messages. Record and column pointers travel as they are; "count" halves are USHORT.
constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0600;      // mp1 count; gives the first, linked
constexpr ULONG CM_ALLOCRECORD = 0x0601;               // mp1 extra bytes, mp2 count; the first
constexpr ULONG CM_ARRANGE = 0x0602;                   // lays the icons out again
constexpr ULONG CM_FILTER = 0x0604;                    // mp1 PFNCNRFILTER (null: all), mp2 storage
constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0605;       // mp1 PFIELDINFO*, mp2 count
constexpr ULONG CM_FREERECORD = 0x0606;                // mp1 PRECORDCORE*, mp2 count
constexpr ULONG CM_HORZSCROLLSPLITWINDOW = 0x0607;     // mp1 CMA_LEFT or CMA_RIGHT, mp2 pixels
constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x0608;     // mp1 first, mp2 FIELDINFOINSERT*; count
constexpr ULONG CM_INSERTRECORD = 0x0609;              // mp1 first, mp2 RECORDINSERT*; count
constexpr ULONG CM_INVALIDATEDETAILFIELDINFO = 0x060A; // the columns' settings read again
constexpr ULONG CM_INVALIDATERECORD = 0x060B;      // mp1 PRECORDCORE*, mp2 (count, CMA_); 0: all
constexpr ULONG CM_QUERYCNRINFO = 0x060D;          // mp1 CNRINFO*, mp2 size; gives the bytes
constexpr ULONG CM_QUERYDETAILFIELDINFO = 0x060E;  // mp1 column, mp2 CMA_FIRST/LAST/NEXT/PREV
constexpr ULONG CM_QUERYRECORD = 0x0610;           // mp1 record, mp2 (CMA_FIRST..., CMA_ITEMORDER)
constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0611;   // mp1 CMA_FIRST or the record after, mp2 CRA_
constexpr ULONG CM_QUERYRECORDFROMRECT = 0x0612;   // mp1 CMA_FIRST or after, QUERYRECFROMRECT*
constexpr ULONG CM_QUERYRECORDRECT = 0x0613;       // mp1 RECTL*, mp2 QUERYRECORDRECT*
constexpr ULONG CM_REMOVEDETAILFIELDINFO = 0x0615; // mp1 PFIELDINFO*, mp2 (count, CMA_FREE)
constexpr ULONG CM_REMOVERECORD = 0x0616;          // mp1 PRECORDCORE*, mp2 (count, CMA_); 0: all
constexpr ULONG CM_SCROLLWINDOW = 0x0617;          // mp1 CMA_VERTICAL or CMA_HORIZONTAL, mp2 pixels
constexpr ULONG CM_SETCNRINFO = 0x0619;            // mp1 CNRINFO*, mp2 CMA_ flags of the fields
constexpr ULONG CM_SETRECORDEMPHASIS = 0x061A;     // mp1 record, mp2 (on, CRA_)
constexpr ULONG CM_SORTRECORD = 0x061B;            // mp1 PFNCNRSORT, mp2 storage
constexpr ULONG CM_OPENEDIT = 0x061C;              // mp1 CNREDITDATA* (record, column)
constexpr ULONG CM_CLOSEEDIT = 0x061D;             // ends editing as Enter does
// Ours: a text the view shows (greyed, in its middle) while the container holds no record,
// mp1 PSZ (null or empty: none); the arrow of the column the records are sorted by in its
// title, mp1 PFIELDINFO (null: none), mp2 TRUE for a descending order.
constexpr ULONG CM_SETEMPTYTEXT = 0x065E;
constexpr ULONG CM_SETSORTCOLUMN = 0x065F;

// This window system's own, for containers of very many records, where a message per record
// or a comparison per pair of records costs more than the work itself:
// CM_QUERYRECORDORDER copies the inserted records in item order (filtered ones included) to
// the array mp1 of mp2 entries and gives their number (mp1 null: only the number).
// CM_SETRECORDORDER makes the array mp1 of mp2 records the item order, as a sort would (the
// selection, the cursored record and the filter stay with their records); the array must hold
// every inserted record exactly once, else nothing changes and the result is FALSE.
constexpr ULONG CM_QUERYRECORDORDER = 5600;
constexpr ULONG CM_SETRECORDORDER = 5601;

// Notifications.
constexpr USHORT CN_EMPHASIS = 4;
constexpr USHORT CN_ENTER = 5;
constexpr USHORT CN_SCROLL = 6;
constexpr USHORT CN_SETFOCUS = 7;
constexpr USHORT CN_KILLFOCUS = 8;
constexpr USHORT CN_CONTEXTMENU = 9;
constexpr USHORT CN_BEGINEDIT = 10;
constexpr USHORT CN_ENDEDIT = 11;
// Ours: a click on a column's title in the details view; the second parameter is the column
// (PFIELDINFO).
constexpr USHORT CN_COLUMNTITLE = 90;
