// Dialogs from templates, their modal loop and the default dialog procedure.

#include "pm/detail/control.h"
#include "pm/detail/modal.h"
#include "pm/detail/paint.h"
#include "pm/detail/script.h"
#include "pm/detail/text.h"
#include "pm/dialogs.h"
#include "pm/resources.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <map>

namespace pm::detail {

// Builds a dialog frame and its controls from a template, runs it until it is dismissed, and
// handles the keys and messages that the dialog's own procedure passes on. WinCreateDlg creates
// and subclasses the hidden frame, then sends WM_INITDLG. WinProcessDlg shows it and blocks in a
// modal loop, which WinDismissDlg ends after storing the result. These functions share a map of
// DialogState keyed by the frame's handle. An entry can outlive its window, so code that may have
// run a dialog procedure looks the state up again instead of keeping the pointer.
constexpr ULONG kFcfDialog = 0x80000000;

namespace {

struct DialogState {
    PFNWP frameProc = nullptr; // the frame's own procedure, behind the dialog procedure
    std::vector<HWND> items;   // the controls in template order
    // Points at a local variable of WinProcessDlg, so it is non-null only while that call is
    // running the dialog.
    ModalLoop* loop = nullptr;
    ULONG result = DID_ERROR;
    // Not cleared once set: a dialog dismissed before WinProcessDlg, for instance during
    // WM_INITDLG, returns its result at once and runs no loop.
    bool dismissed = false;
};

// References into a std::map stay valid when other entries are added, so a dialog opened from
// another one does not disturb the outer dialog's state.
std::map<HWND, DialogState>& Dialogs() {
    static std::map<HWND, DialogState> dialogs;
    return dialogs;
}

// Gives null for a dead window even when its entry is still in the map, as happens when a dialog
// is destroyed while its loop runs.
DialogState* StateOf(HWND hwnd) {
    auto it = Dialogs().find(hwnd);
    return it == Dialogs().end() || FindWindow(hwnd) == nullptr ? nullptr : &it->second;
}

LONG Round(double v) {
    return static_cast<LONG>(std::lround(v));
}

bool ClassIs(const char* cls, PCSZ name) {
    return cls != nullptr && std::strcmp(cls, name) == 0;
}

// Sizes that keep the template's layout and still fit the desktop's font: a control never
// gets smaller than the style can draw it, growing about its middle.
void Legible(const DialogItem& item, QWidget* widget, LONG* x, LONG* y, LONG* cx, LONG* cy) {
    const bool entry = ClassIs(item.cls, WC_ENTRYFIELD);
    if (entry && (item.style & ES_MARGIN) != 0) {
        // The margin lies around the text area the template gives.
        *x -= 3;
        *y -= 3;
        *cx += 6;
        *cy += 6;
    }
    // Zero means no minimum: the height test at the end then leaves the template's size alone.
    // Buttons with a bitmap go back to it and keep their given height.
    int minimum = 0;
    if (entry || ClassIs(item.cls, WC_SPINBUTTON) || ClassIs(item.cls, WC_BUTTON)) {
        minimum = widget->minimumSizeHint().height();
        if (ClassIs(item.cls, WC_BUTTON) && (item.style & BS_BITMAP) != 0) {
            minimum = 0;
        }
    } else if (ClassIs(item.cls, WC_STATIC) && (item.style & SS_TYPEMASK) == SS_TEXT) {
        const QFontMetrics fm(widget->font());
        const int text = fm.height();
        // y counts upwards, so lowering y by the growth keeps the top edge in place: y 20, height
        // 10 and a font height of 16 give y 14, height 16, with the top still at 30.
        if (*cy < text) {
            // Labels are top-aligned: they grow downwards.
            *y -= text - *cy;
            *cy = text;
        }
        if ((item.style & DT_WORDBREAK) == 0 && item.text != nullptr) {
            QString shown = ToQt(item.text);
            // The mnemonic mark is not drawn as a character, so it must not count towards the
            // width.
            if ((item.style & DT_MNEMONIC) != 0) {
                shown.remove(QLatin1Char('~'));
            }
            const LONG need = fm.horizontalAdvance(shown) + 1;
            if (need > *cx) {
                // A label shows its whole text rather than a cut one.
                const LONG grow = need - *cx;
                // The growth goes where the alignment hides it: for a label 40 wide that needs 50,
                // a centred one moves left by 5, a right-aligned one by 10, and a left-aligned one
                // keeps its x.
                if ((item.style & DT_CENTER) != 0) {
                    *x -= grow / 2;
                } else if ((item.style & DT_RIGHT) != 0) {
                    *x -= grow;
                }
                *cx = need;
            }
        }
        return;
    }
    if (*cy < minimum) {
        // For example, height 14 with a minimum of 23 grows by 9: 4 below and, by integer
        // division, 5 above.
        const LONG grow = minimum - *cy;
        *y -= grow / 2;
        *cy = minimum;
    }
}

HWND OwnerTop(HWND owner) {
    return TopLevelOf(owner);
}

// Reads the styles anew on each call, so controls hidden or disabled since creation drop out.
// WS_VISIBLE is the control's own style, which lets this work while the dialog itself is still
// hidden.
std::vector<HWND> TabStops(const DialogState& state) {
    std::vector<HWND> stops;
    for (HWND h : state.items) {
        const ULONG style = WinQueryWindowULong(h, QWL_STYLE);
        if ((style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 && WinIsWindowEnabled(h)) {
            stops.push_back(h);
        }
    }
    return stops;
}

// The focus may sit in a child window inside a control, so this climbs the parents until it meets
// a window from the template. NULLHANDLE means the focus is outside the dialog's items.
HWND ItemOf(const DialogState& state, HWND focus) {
    for (HWND h = focus; h != NULLHANDLE && h != HWND_DESKTOP; h = WinQueryWindow(h, QW_PARENT)) {
        if (std::find(state.items.begin(), state.items.end(), h) != state.items.end()) {
            return h;
        }
    }
    return NULLHANDLE;
}

// Tab moves through the tab stops of the whole dialog, the arrow keys through the current
// control's group. Both wrap around at the ends.
void MoveFocus(HWND dlg, const DialogState& state, bool forward, bool withinGroup) {
    const HWND current = ItemOf(state, WinQueryFocus(HWND_DESKTOP));
    std::vector<HWND> candidates;
    if (withinGroup) {
        // The group: from the last WS_GROUP at or before the current control up to the next.
        auto it = std::find(state.items.begin(), state.items.end(), current);
        if (it == state.items.end()) {
            return;
        }
        // With items A (WS_GROUP), B, C, D (WS_GROUP) and the focus on B, first walks back to A
        // and last stops at D, giving A, B, C. Without a WS_GROUP before the current item, the
        // group starts at the first item.
        auto first = it;
        while (first != state.items.begin() &&
               (WinQueryWindowULong(*first, QWL_STYLE) & WS_GROUP) == 0) {
            --first;
        }
        // Starts behind the current item: if that item carries WS_GROUP itself, it would otherwise
        // end its own group at once.
        auto last = std::next(it);
        while (last != state.items.end() &&
               (WinQueryWindowULong(*last, QWL_STYLE) & WS_GROUP) == 0) {
            ++last;
        }
        for (auto i = first; i != last; ++i) {
            const Window* w = FindWindow(*i);
            // WS_TABSTOP is not asked for here, since arrows should also reach group members that
            // Tab skips. The focus policy keeps out controls that cannot take the focus, such as
            // plain labels.
            if (w != nullptr && (w->style & WS_VISIBLE) != 0 && WinIsWindowEnabled(*i) &&
                w->widget->focusPolicy() != Qt::NoFocus) {
                candidates.push_back(*i);
            }
        }
    } else {
        candidates = TabStops(state);
    }
    if (candidates.empty()) {
        return;
    }
    auto it = std::find(candidates.begin(), candidates.end(), current);
    HWND next;
    // The focus is on no candidate, for instance outside the dialog or on a control without
    // WS_TABSTOP: enter at the end that the direction starts from.
    if (it == candidates.end()) {
        next = forward ? candidates.front() : candidates.back();
    } else if (forward) {
        next = std::next(it) == candidates.end() ? candidates.front() : *std::next(it);
    } else {
        next = it == candidates.begin() ? candidates.back() : *std::prev(it);
    }
    WinSetFocus(HWND_DESKTOP, next);
    (void)dlg;
}

bool IsPushButton(HWND hwnd) {
    const Window* w = FindWindow(hwnd);
    return w != nullptr && w->cls->name == WC_BUTTON &&
           (w->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

// The first control whose "~x" mnemonic is the character.
HWND MnemonicItem(const DialogState& state, USHORT ch) {
    const QChar wanted = QChar(ch).toLower();
    for (HWND h : state.items) {
        const Window* w = FindWindow(h);
        if (w == nullptr) {
            continue;
        }
        const std::size_t tilde = w->text.find('~');
        // A tilde at the very end of the text marks nothing. Only the first tilde counts, and case
        // is ignored: "~Save" answers to both s and S.
        if (tilde != std::string::npos && tilde + 1 < w->text.size() &&
            QChar::fromLatin1(w->text[tilde + 1]).toLower() == wanted) {
            return h;
        }
    }
    return NULLHANDLE;
}

// Returns false when nothing was done with the character, so that the caller can report the key as
// unhandled.
bool Mnemonic(const DialogState& state, USHORT ch) {
    const HWND item = MnemonicItem(state, ch);
    if (item == NULLHANDLE) {
        return false;
    }
    const Window* w = FindWindow(item);
    if (w->cls->name == WC_BUTTON) {
        // The button gets the focus before the click, so the focus is already there when the
        // click's handlers run.
        WinSetFocus(HWND_DESKTOP, item);
        WinSendMsg(item, BM_CLICK, MPVOID, MPVOID);
        return true;
    }
    // A label gives the focus to the tab stop after it.
    auto it = std::find(state.items.begin(), state.items.end(), item);
    for (++it; it != state.items.end(); ++it) {
        if ((WinQueryWindowULong(*it, QWL_STYLE) & WS_TABSTOP) != 0 && WinIsWindowEnabled(*it)) {
            WinSetFocus(HWND_DESKTOP, *it);
            return true;
        }
    }
    return false;
}

} // namespace

bool IsDialog(HWND hwnd) {
    return StateOf(hwnd) != nullptr;
}

} // namespace pm::detail

using namespace pm::detail;

// Returns NULLHANDLE when the template or procedure is null, when a window cannot be created, or
// when WM_INITDLG destroyed the dialog. The procedure is installed only after the controls exist,
// so it can reach all of them from WM_INITDLG on.
HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, const DialogTemplate* t,
                  PVOID pCreateParams) {
    if (t == nullptr || pfnDlgProc == nullptr || !DesktopActive()) {
        return NULLHANDLE;
    }
    const QFont font = t->font != nullptr ? FontFromNameSize(t->font) : QApplication::font();
    const QFontMetricsF fm(font);
    // The average width of the letters as text is set, which a font's nominal average
    // width underrates for wide desktop fonts.
    const double dx = fm.horizontalAdvance(
                          QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                      52.0 / 4.0;
    // Template units are a quarter of the average letter width and an eighth of the font height.
    // With letters averaging 8 pixels and a height of 16, both factors are 2, and a 100 by 50
    // template becomes 200 by 100 pixels.
    const double dy = fm.height() / 8.0;

    ULONG flags = t->frameFlags | kFcfDialog;
    // Created without WS_VISIBLE so that the layout below does not happen on screen. The
    // template's own wish to be visible is honoured at the end.
    const HWND dlg = WinCreateStdWindow(hwndParent, t->style & ~WS_VISIBLE, &flags, nullptr,
                                        t->title, 0, NULLHANDLE, t->id, nullptr);
    if (dlg == NULLHANDLE) {
        return NULLHANDLE;
    }
    WinSetOwner(dlg, hwndOwner);
    if (t->font != nullptr) {
        WinSetPresParam(dlg, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(t->font) + 1),
                        const_cast<char*>(t->font));
    }
    const LONG cx = Round(t->cx * dx);
    const LONG cy = Round(t->cy * dy);
    POINTL border{0, 0};
    WinSendMsg(dlg, WM_QUERYBORDERSIZE, MPFROMP(&border), MPVOID);

    // Centred on the owner's window: the template's place, counted from the owner's lower left
    // corner, put dialogs over the status line of a large window, far from what the user was
    // doing. Without an owner, or aligned to the screen, the template's place on the screen.
    SWP desk{};
    WinQueryWindowPos(HWND_DESKTOP, &desk);
    LONG x = Round(t->x * dx);
    LONG y = Round(t->y * dy);
    const HWND ownerTop = OwnerTop(hwndOwner);
    if (ownerTop != NULLHANDLE && (t->style & FS_SCREENALIGN) == 0 &&
        (t->frameFlags & FCF_SCREENALIGN) == 0) {
        const POINTL origin = DesktopOrigin(ownerTop);
        SWP owner{};
        WinQueryWindowPos(ownerTop, &owner);
        // An owner at x 100, 800 wide, with a dialog 300 wide gives 100 + 250 = 350.
        x = origin.x + (owner.cx - cx) / 2;
        y = origin.y + (owner.cy - cy) / 2;
    }
    // The inner maximum keeps the upper bound from going negative, which std::clamp does not
    // allow. A dialog larger than the desktop is placed at 0.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(desk.cx - cx, 0));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(desk.cy - cy, 0));
    // A dialog inside another window is not centred or clamped: its template position counts
    // within that parent.
    if (hwndParent != HWND_DESKTOP) {
        x = Round(t->x * dx);
        y = Round(t->y * dy);
    }
    WinSetWindowPos(dlg, NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_NOADJUST);

    // Drops the entries of dialogs whose window went away without WM_DESTROY reaching
    // WinDefDlgProc, for example because their procedure kept it.
    std::erase_if(Dialogs(), [](const auto& entry) { return FindWindow(entry.first) == nullptr; });
    DialogState& state = Dialogs()[dlg];
    // Handle values can come round again, so an entry found here may be left from an earlier
    // dialog. The purge would keep it, because a window with that handle exists now.
    state = DialogState{};
    for (const DialogItem& item : t->items) {
        LONG ix = Round(item.x * dx) + border.x;
        LONG iy = Round(item.y * dy) + border.y;
        LONG icx = Round(item.cx * dx);
        LONG icy = Round(item.cy * dy);
        const HWND hwnd = WinCreateWindow(dlg, item.cls, item.text, item.style & ~WS_VISIBLE, ix,
                                          iy, icx, icy, dlg, HWND_TOP, item.id, nullptr, nullptr);
        if (hwnd == NULLHANDLE) {
            // This ends the life of the state reference too, so nothing may use it after this
            // line. The controls made so far go with the frame.
            Dialogs().erase(dlg);
            WinDestroyWindow(dlg);
            return NULLHANDLE;
        }
        if (item.font != nullptr) {
            WinSetPresParam(hwnd, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(item.font) + 1),
                            const_cast<char*>(item.font));
        }
        if (Window* w = FindWindow(hwnd)) {
            // Needs the finished widget with its font already set, because the minimum sizes are
            // measured from them. That is why the control is positioned a second time.
            Legible(item, w->widget, &ix, &iy, &icx, &icy);
            WinSetWindowPos(hwnd, NULLHANDLE, ix, iy, icx, icy, SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
        }
        if ((item.style & WS_VISIBLE) != 0) {
            WinShowWindow(hwnd, TRUE);
        }
        // This order is the one in which Tab, the arrows, mnemonics and the search for the default
        // button go through the controls.
        state.items.push_back(hwnd);
    }
    // From here on the caller's procedure gets the frame's messages, and the previous one is kept
    // for WinDefDlgProc to pass them on to.
    Dialogs()[dlg].frameProc = WinSubclassWindow(dlg, pfnDlgProc);

    std::vector<HWND> stops = TabStops(Dialogs()[dlg]);
    const HWND first = stops.empty() ? NULLHANDLE : stops.front();
    const MRESULT focusChanged =
        WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(first), MPFROMP(pCreateParams));
    // The procedure may have destroyed the dialog while handling WM_INITDLG.
    if (FindWindow(dlg) == nullptr) {
        return NULLHANDLE;
    }
    // A nonzero answer means that the procedure set the focus itself, and that choice must stand.
    if (focusChanged == nullptr) {
        // The first tab stop that can take the focus now: WM_INITDLG may have disabled the
        // one that came first, and a dialog without the focus would not see Escape or Enter.
        const std::vector<HWND> now = TabStops(Dialogs()[dlg]);
        WinSetFocus(HWND_DESKTOP, !now.empty() ? now.front() : dlg);
    }
    if ((t->style & WS_VISIBLE) != 0) {
        WinShowWindow(dlg, TRUE);
    }
    return dlg;
}

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    return WinCreateDlg(hwndParent, hwndOwner, pfnDlgProc, QueryDialogResource(hmod, idDlg),
                        pCreateParams);
}

// Refuses a dialog that is already running, since its state holds only one loop.
ULONG WinProcessDlg(HWND hwndDlg) {
    DialogState* state = StateOf(hwndDlg);
    if (state == nullptr || state->loop != nullptr) {
        return DID_ERROR;
    }
    if (state->dismissed) {
        return state->result;
    }
    Window* w = FindWindow(hwndDlg);
    const HWND ownerTop = OwnerTop(w->owner);
    // Enables the owner again when this function returns, by whichever path. An owner that was
    // already disabled, say by an outer dialog, is left disabled.
    OwnerDisabled disabled(ownerTop);
    w->widget->setWindowModality(ownerTop != NULLHANDLE ? Qt::WindowModal : Qt::ApplicationModal);
    // The focus the dialog chose while hidden takes effect now that it shows.
    QWidget* focus = w->widget->focusWidget();
    // Without SWP_MOVE and SWP_SIZE the zeros are ignored, so the dialog keeps its place and size.
    WinSetWindowPos(hwndDlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    if (focus != nullptr) {
        focus->setFocus(Qt::TabFocusReason);
    }

    ModalLoop loop(ModalKind::Dialog);
    state->loop = &loop;
    ModalStart start;
    start.kind = ModalKind::Dialog;
    start.loop = &loop;
    start.window = hwndDlg;
    // Captures the handle rather than the state, so a cancel that comes after the dialog is
    // destroyed finds no state and does nothing.
    start.cancel = [hwndDlg] { WinDismissDlg(hwndDlg, DID_CANCEL); };
    loop.Run(ScriptedAnswer(start));
    // Any message handled in the loop may have destroyed the dialog, so the old pointer cannot be
    // used.
    state = StateOf(hwndDlg);
    if (state == nullptr) {
        // WM_DESTROY leaves the entry in place while a loop is set, which makes removing it this
        // function's task.
        Dialogs().erase(hwndDlg); // destroyed while it ran
        return DID_ERROR;
    }
    // The loop object ends with this function, and a later WinDismissDlg must not reach it.
    state->loop = nullptr;
    return state->result;
}

// Dismissing only hides a dialog, so the window is destroyed here. Callers that need to read the
// controls afterwards use WinLoadDlg and WinProcessDlg and destroy the dialog themselves.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    const HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (dlg == NULLHANDLE) {
        return DID_ERROR;
    }
    const ULONG result = WinProcessDlg(dlg);
    WinDestroyWindow(dlg);
    return result;
}

// Hides the dialog and keeps the result but does not destroy the window. With no loop running, the
// result waits for WinProcessDlg.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    DialogState* state = StateOf(hwndDlg);
    if (state == nullptr) {
        return FALSE;
    }
    state->result = usResult;
    state->dismissed = true;
    WinShowWindow(hwndDlg, FALSE);
    if (state->loop != nullptr) {
        state->loop->End();
    }
    return TRUE;
}

// Dialog procedures call this for what they do not handle. Messages without a case of their own go
// on to the frame's procedure.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    DialogState* state = StateOf(hwndDlg);
    if (state == nullptr) {
        return WinDefWindowProc(hwndDlg, msg, mp1, mp2);
    }
    const PFNWP frame = state->frameProc != nullptr ? state->frameProc : WinDefWindowProc;
    switch (msg) {
    case WM_INITDLG:
        // FALSE says that the focus was not set, so WinCreateDlg gives it to the first usable tab
        // stop.
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        // Any command that gets here closes the dialog with the command's id as the result. A
        // procedure that wants to stay open has to handle the command itself.
        WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CLOSE:
        // Sent as a command instead of dismissing directly, so the dialog's procedure sees the
        // Cancel first and can keep the dialog open.
        WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return nullptr;
    case WM_CONTROL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        return nullptr;
    case WM_DESTROY: {
        // Destroyed while running: without ending the loop here, WinProcessDlg would go on waiting
        // for a window that is gone.
        if (state->loop != nullptr && !state->dismissed) {
            state->result = DID_ERROR;
            state->dismissed = true;
            state->loop->End();
        }
        const MRESULT r = frame(hwndDlg, msg, mp1, mp2);
        // While a loop is set, WinProcessDlg still has to look at the entry and removes it itself.
        if (state->loop == nullptr) {
            Dialogs().erase(hwndDlg);
        }
        return r;
    }
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT ch = SHORT1FROMMP(mp2);
        const USHORT vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) != 0) {
            return MRFROMLONG(FALSE);
        }
        if ((fs & KC_VIRTUALKEY) != 0) {
            switch (vk) {
            case VK_TAB:
                MoveFocus(hwndDlg, *state, (fs & KC_SHIFT) == 0, false);
                return MRFROMLONG(TRUE);
            case VK_BACKTAB:
                MoveFocus(hwndDlg, *state, false, false);
                return MRFROMLONG(TRUE);
            case VK_UP:
            case VK_LEFT:
                MoveFocus(hwndDlg, *state, false, true);
                return MRFROMLONG(TRUE);
            case VK_DOWN:
            case VK_RIGHT:
                MoveFocus(hwndDlg, *state, true, true);
                return MRFROMLONG(TRUE);
            case VK_ESC:
                WinSendMsg(hwndDlg, WM_COMMAND, MPFROMSHORT(DID_CANCEL),
                           MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
                return MRFROMLONG(TRUE);
            case VK_NEWLINE:
            case VK_ENTER: {
                // A push button with the focus takes Enter, even when another one is the default.
                // From any other control, Enter goes to the first enabled button with BS_DEFAULT.
                HWND button = ItemOf(*state, WinQueryFocus(HWND_DESKTOP));
                if (!IsPushButton(button)) {
                    button = NULLHANDLE;
                    for (HWND h : state->items) {
                        if (IsPushButton(h) &&
                            (WinQueryWindowULong(h, QWL_STYLE) & BS_DEFAULT) != 0 &&
                            WinIsWindowEnabled(h)) {
                            button = h;
                            break;
                        }
                    }
                }
                if (button != NULLHANDLE) {
                    WinSendMsg(button, BM_CLICK, MPVOID, MPVOID);
                    return MRFROMLONG(TRUE);
                }
                return MRFROMLONG(FALSE);
            }
            default:
                break;
            }
        }
        // Reached only by keys that the switch above did not use, so Tab, arrows, Escape and Enter
        // are not tried as mnemonics.
        if ((fs & KC_CHAR) != 0 && ch != 0 && Mnemonic(*state, ch)) {
            return MRFROMLONG(TRUE);
        }
        return MRFROMLONG(FALSE);
    }
    default:
        return frame(hwndDlg, msg, mp1, mp2);
    }
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    return WinSetWindowText(WinWindowFromID(hwndDlg, idItem), pszText);
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
    return static_cast<ULONG>(
        WinQueryWindowText(WinWindowFromID(hwndDlg, idItem), cchBufferMax, pchBuffer));
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinSendMsg(WinWindowFromID(hwndDlg, idItem), msg, mp1, mp2);
}
