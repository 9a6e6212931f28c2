#pragma once

// The scripted user: what a test does to windows in place of a person. Input goes through
// the same path as the desktop's (the widgets' own event handling, then the window
// procedures), so subclass procedures see it first. Coordinates are those of the window
// named, lower left origin, y up; HWND_DESKTOP means the screen.
//
// Modal loops (message boxes, dialogs, the file dialog, rectangle tracking) take the answers
// queued for them here, in order, one per loop. Under the scripted user (the GUI test main
// enables it) a modal loop that finds no answer is reported as a test failure and ended with
// Cancel, so a forgotten answer never hangs a test.
//
// The keys, mouse buttons and pointer position the scripted user holds are its own, not the
// desktop's, and WinTerminate lets go of them.
//
// This is the library corvane_pm_testing, which the product never links: it hooks into the
// window system only once a test uses it. GUI tests link corvane_pm_testmain, whose main sets
// QT_QPA_PLATFORM=offscreen unless set and fails a test that leaves answers unused.

#include "pm/types.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct RECORDCORE;
struct FIELDINFO;

namespace pmtest {

// Runs body with the desktop (the Qt application) alive; what body returns is the result.
int RunWithDesktop(int argc, char** argv, const std::function<int()>& body);

// The window system for a test or a benchmark: an anchor block and its message queue, both
// NULLHANDLE when it cannot start. WinTerminate, when this goes, destroys what was left.
class WindowSystem {
public:
    WindowSystem();
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    const HAB hab;
    const HMQ hmq;
};

// From now on unanswered modal loops call report and end with Cancel.
void EnableScriptedUser(void (*report)(const std::string& what));

struct MessageBoxSeen {
    std::string text;
    std::string title;
    ULONG style = 0;
    HWND owner = NULLHANDLE;
    int count = 0; // how many boxes were answered through this record
};
// The next message box is answered by pressing the button of mbid (MBID_OK, MBID_YES...);
// what it showed is recorded in *seen when given, and a picture of it saved as a PNG file
// when a screenshot name is given.
void AnswerMessageBox(ULONG mbid, MessageBoxSeen* seen = nullptr,
                      const std::string& screenshot = {});
// The next dialog (WinProcessDlg, WinDlgBox) runs script with its window once it is shown;
// the script types, clicks and presses as a user would and should end the dialog.
void AnswerDialog(std::function<void(HWND dialog)> script);
struct FileDialogSeen {
    std::string title;
    std::string button;   // the accept button's text
    bool save = false;    // a dialog that saves (it would offer to create the file)
    std::string folder;   // the folder it showed first
    std::string proposed; // the name in its name field at first
    int count = 0;        // how many file dialogs were answered through this record
};
// The next file dialog gets the name typed into its file-name field and confirmed; what it
// showed is recorded in *seen when given.
void AnswerFileDialog(std::string fullName, FileDialogSeen* seen = nullptr);
// The same, with the filter of that text (one of the type list's) chosen first.
void AnswerFileDialog(std::string fullName, std::string fileType, FileDialogSeen* seen = nullptr);
void CancelFileDialog(FileDialogSeen* seen = nullptr);
// The next WinTrackRect runs script while it tracks (MoveMouse, ReleaseButton, PressKey...).
void AnswerTrack(std::function<void()> script);
// Answers queued and not taken yet, and what they were for ("a dialog, a message box").
std::size_t PendingAnswers();
std::string DescribePendingAnswers();
void ClearAnswers();

// Characters as a user types them (each a key press and release), bytes in the process code
// page, into the window (its focus control when it is a dialog or frame).
void TypeText(HWND hwnd, std::string_view text);
// A key (VK_NEWLINE, VK_ENTER, VK_ESC, VK_TAB...) with KC_SHIFT, KC_CTRL, KC_ALT.
void PressKey(HWND hwnd, USHORT vk, USHORT shiftState = 0);
// A character key with modifiers, such as Ctrl+w or Alt+a.
void PressChar(HWND hwnd, char ch, USHORT shiftState = 0);
// Empties the focused entry control: select everything, then delete.
void ClearText(HWND hwnd);

void MoveMouse(HWND hwnd, LONG x, LONG y);
void PressButton(HWND hwnd, LONG x, LONG y, int button = 1);
void ReleaseButton(HWND hwnd, LONG x, LONG y, int button = 1);
void Click(HWND hwnd, LONG x, LONG y, int button = 1);
void DoubleClick(HWND hwnd, LONG x, LONG y);
void RightClick(HWND hwnd, LONG x, LONG y);
// Clicks the middle of a window (a button, a check box...).
void ClickWindow(HWND hwnd);
void ContextMenuKey(HWND hwnd);

// Drags files (full names) over the point and drops them there if the window under it
// accepts them: DM_DRAGOVER, then DM_DROP. Gives whether the drop was accepted.
bool DropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& files);

// --- menus and accelerator keys ----------------------------------------------------------

// Chooses the item with the id in the frame's menu bar (FID_MENU) as a user does: a click on
// the bar opens its menu, the keyboard goes down the submenus and chooses the item. The
// WM_COMMAND it posts has been dispatched when this returns. False when the bar has no such
// item or it cannot be chosen (disabled, a gap).
bool ChooseMenuItem(HWND frame, ULONG id);
// The same along the items' texts as the template gives them ("~File", "~Recent files").
bool ChooseMenuPath(HWND frame, const std::vector<std::string>& texts);
// A menu's items depth first, a line each: "id text", " [x]" after a checked item, "-" for a
// separator, the items of a submenu indented by two blanks under the item that carries it.
std::vector<std::string> MenuLines(HWND menu);

struct PopupMenuSeen {
    HWND menu = NULLHANDLE;
    HWND owner = NULLHANDLE;
    POINTL position{0, 0}; // the menu's lower left corner on the desktop
    int count = 0;         // how many popup menus were answered through this record
};
// The next popup menu (WinPopupMenu) chooses the item with the id, through its submenus, as a
// user does with the keyboard; what it showed is recorded in *seen when given.
void AnswerPopupMenu(ULONG id, PopupMenuSeen* seen = nullptr);
void DismissPopupMenu(PopupMenuSeen* seen = nullptr);
// Accelerators are keys: PressChar(window, 'w', KC_CTRL), PressKey(window, VK_F5).

// --- containers --------------------------------------------------------------------------

// A click on a record's cell (column null: the record's icon and text, or in the details view
// its first column), scrolled into view first as a user would. False when the record or the
// column does not show.
bool ClickRecord(HWND cnr, const RECORDCORE* record, const FIELDINFO* column = nullptr,
                 int button = 1);
bool DoubleClickRecord(HWND cnr, const RECORDCORE* record, const FIELDINFO* column = nullptr);
// The second button, then the context-menu request it makes.
bool RightClickRecord(HWND cnr, const RECORDCORE* record, const FIELDINFO* column = nullptr);
// A click on a column's title in the details view. False when the title does not show.
bool ClickColumnTitle(HWND cnr, const FIELDINFO* column);
// In-place editing: a click on the cell, F2, the text typed over the old one, then Enter (or
// Escape when commit is false). False when no edit window opened.
bool EditInPlace(HWND cnr, const RECORDCORE* record, const FIELDINFO* column, std::string_view text,
                 bool commit = true);
// The mouse wheel over a point of the window: notches away from the user scroll up.
void Wheel(HWND hwnd, LONG x, LONG y, int notches);

// --- notebooks ---------------------------------------------------------------------------

// Clicks the tab of the page; false when the notebook has no such page or its tab is not shown.
bool SelectTab(HWND notebook, ULONG pageId);

// Lets everything waiting run: posted messages, Qt events, expired timers.
void RunUntilIdle();
// Runs the loop for a while (timers fire meanwhile).
void RunFor(int milliseconds);
bool WaitForActive(HWND hwnd, int timeoutMs = 3000);
// The window and its children as a PNG file.
bool GrabPng(HWND hwnd, const std::string& path);
// Part of the screen as the desktop shows it, every window on it, as a PNG file.
bool GrabScreenPng(const RECTL& area, const std::string& path);
// CORVANE_ARTIFACT_DIR (created) followed by the name; the build's artifacts folder.
std::string ArtifactPath(const std::string& name);
// The desktop clipboard's text, in the process code page.
std::string ClipboardText();
// Another application copies the text (in the process code page) to the desktop clipboard.
void CopyElsewhere(const std::string& text);
// Converts text crossing into Qt with this character set instead of the locale's ("" for
// the locale's again); for tests of the conversion.
void UseCharset(const char* charset);

} // namespace pmtest
