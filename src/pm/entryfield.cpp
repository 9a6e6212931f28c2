// The entry field: one line of text.

#include "base/wipe.h"
#include "pm/detail/control.h"
#include "pm/detail/secret.h"
#include "pm/detail/text.h"

#include <QLineEdit>

namespace pm::detail {

namespace {

// Implements a one-line text control on top of QLineEdit. MakeEntryField builds the widget from
// the creation style and connects its text signal; EntryProc then answers messages by reading or
// changing that widget, and passes the rest to ControlDefault. The two share the changed flag,
// which the signal sets and EM_QUERYCHANGED reads and clears.
class EntryBase : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    bool changed = false;
};

using EntryWidget = Routed<EntryBase>;

MRESULT EntryProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    auto* e = w != nullptr ? dynamic_cast<EntryBase*>(w->widget) : nullptr;
    if (e == nullptr) {
        return nullptr;
    }
    switch (msg) {
    case WM_CREATE:
        if (!w->text.empty()) {
            WinSetWindowText(hwnd, w->text.c_str());
        }
        // Setting the initial text can fire textChanged; clearing the flag afterwards keeps that
        // from counting as a change.
        e->changed = false;
        return nullptr;
    case WM_SETWINDOWPARAMS: {
        auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
        if (wp == nullptr || (wp->fsStatus & WPM_TEXT) == 0) {
            return MRFROMLONG(FALSE);
        }
        const QString text = ToQt(wp->pszText);
        // QLineEdit cuts text beyond its maximum, so the limit is raised first: 40 characters
        // against a limit of 32 make it 40, and it stays there.
        if (text.size() > e->maxLength()) {
            e->setMaxLength(static_cast<int>(text.size())); // set whole, never cut
        }
        e->setText(text);
        // setText leaves the cursor at the end; moving it back shows the start of a long text.
        e->setCursorPosition(0);
        return MRFROMLONG(TRUE);
    }
    case WM_QUERYWINDOWPARAMS: {
        auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
        if (wp == nullptr) {
            return MRFROMLONG(FALSE);
        }
        // cchText is the buffer size on entry and the result of the copy on return. When both
        // flags are set, the text request wins.
        if ((wp->fsStatus & WPM_TEXT) != 0) {
            wp->cchText =
                static_cast<ULONG>(CopyOut(e->text(), static_cast<LONG>(wp->cchText), wp->pszText));
        } else if ((wp->fsStatus & WPM_CCHTEXT) != 0) {
            std::string bytes = FromQt(e->text());
            wp->cchText = static_cast<ULONG>(bytes.size());
            // The field may hold a password, so the temporary copy made for counting bytes is
            // wiped.
            SecureWipe(bytes);
        }
        return MRFROMLONG(TRUE);
    }
    case EM_SETTEXTLIMIT: {
        // A text already longer than the new limit stays whole.
        const int limit = std::max(static_cast<int>(SHORT1FROMMP(mp1)), 1);
        // Lowering the maximum would make QLineEdit cut the text, so a limit of 10 on 25
        // characters becomes 25. A requested 0 has already become 1.
        e->setMaxLength(std::max(limit, static_cast<int>(e->text().size())));
        return MRFROMLONG(TRUE);
    }
    case EM_QUERYCHANGED: {
        const bool changed = e->changed;
        // Reading resets the flag, so the next query reports changes made since this one.
        e->changed = false;
        return MRFROMLONG(changed ? TRUE : FALSE);
    }
    case EM_SETSEL: {
        const int first = static_cast<SHORT>(SHORT1FROMMP(mp1));
        const int last = static_cast<SHORT>(SHORT2FROMMP(mp1));
        const int length = static_cast<int>(e->text().size());
        const int a = std::clamp(first, 0, length);
        // A negative end means the end of the text: (0, -1) selects everything, and (2, 9) in a
        // 5-character text selects 2 to 5. An end before the start gives a negative length, which
        // Qt selects backwards.
        const int b = std::clamp(last < 0 ? length : last, 0, length);
        e->setSelection(a, b - a);
        return MRFROMLONG(TRUE);
    }
    case EM_QUERYSEL: {
        // With nothing selected both ends are the cursor position, so a cursor at 3 replies (3,
        // 3).
        const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        const int end = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
        return MRFROM2SHORT(static_cast<USHORT>(start), static_cast<USHORT>(end));
    }
    case EM_SETREADONLY: {
        const bool was = e->isReadOnly();
        e->setReadOnly(SHORT1FROMMP(mp1) != 0);
        return MRFROMLONG(was ? TRUE : FALSE);
    }
    case EM_QUERYREADONLY:
        return MRFROMLONG(e->isReadOnly() ? TRUE : FALSE);
    case EM_SETUNREADABLE: {
        const bool was = e->echoMode() != QLineEdit::Normal;
        const bool hide = SHORT1FROMMP(mp1) != 0;
        e->setEchoMode(hide ? QLineEdit::Password : QLineEdit::Normal);
        // The window's style follows the echo mode, so the two agree after a switch.
        w->style = hide ? (w->style | ES_UNREADABLE) : (w->style & ~ES_UNREADABLE);
        return MRFROMLONG(was ? TRUE : FALSE);
    }
    case EM_CUT:
        e->cut();
        return MRFROMLONG(TRUE);
    case EM_COPY:
        e->copy();
        return MRFROMLONG(TRUE);
    case EM_PASTE:
        e->paste();
        return MRFROMLONG(TRUE);
    case EM_CLEAR:
        e->del();
        return MRFROMLONG(TRUE);
    case WM_SETFOCUS:
        NotifyOwner(hwnd, LONGFROMMP(mp2) != 0 ? EN_SETFOCUS : EN_KILLFOCUS);
        return nullptr;
    default:
        return ControlDefault(hwnd, msg, mp1, mp2);
    }
}

WindowLink* MakeEntryField(Window& w, QWidget* parent, const CREATESTRUCT& cs) {
    auto* e = new EntryWidget(parent);
    const ULONG style = cs.flStyle;
    e->setMaxLength(ENTRYFIELD_DEFAULT_LIMIT);
    e->setFrame((style & ES_MARGIN) != 0);
    e->setReadOnly((style & ES_READONLY) != 0);
    if ((style & ES_UNREADABLE) != 0) {
        e->setEchoMode(QLineEdit::Password);
    }
    // ES_SECRET marks the widget even when its text is displayed normally.
    if ((style & (ES_UNREADABLE | ES_SECRET)) != 0) {
        MarkSecret(e);
    }
    // ES_CENTER is tested first and wins when ES_RIGHT is also set.
    e->setAlignment((style & ES_CENTER) != 0  ? Qt::AlignHCenter | Qt::AlignVCenter
                    : (style & ES_RIGHT) != 0 ? Qt::AlignRight | Qt::AlignVCenter
                                              : Qt::AlignLeft | Qt::AlignVCenter);
    e->setContextMenuPolicy(Qt::DefaultContextMenu);
    const HWND hwnd = w.hwnd;
    // textChanged also fires for text set by program, not just typing. The flag is set before the
    // owner is told, so an EM_QUERYCHANGED sent from its EN_CHANGE handler replies TRUE.
    QObject::connect(e, &QLineEdit::textChanged, e, [hwnd, e] {
        e->changed = true;
        Guarded([hwnd] { NotifyOwner(hwnd, EN_CHANGE); });
    });
    return e;
}

} // namespace

void RegisterEntryFieldClass() {
    // EntryProc casts the widget to EntryBase and answers nothing if that fails, so the factory
    // registered beside it must keep producing that type.
    RegisterBuiltinClass(WC_ENTRYFIELD, EntryProc, CS_SIZEREDRAW, 4, MakeEntryField);
}

} // namespace pm::detail
