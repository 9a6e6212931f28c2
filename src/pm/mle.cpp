// The multi-line entry field.

#include "base/wipe.h"
#include "pm/detail/control.h"
#include "pm/detail/text.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace pm::detail {

namespace {

// Presents a QPlainTextEdit as the window class WC_MLE. MakeMle builds the widget from the style
// bits, and MleProc then finds it through the window handle and answers messages with it. Both
// work on limit and changed, which live in the widget. Typed, inserted and replaced text alike end
// in the textChanged handler set up by MakeMle, which enforces the limit, marks the text changed
// and tells the owner.
class MleBase : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    HWND self = NULLHANDLE;
    int limit = -1; // characters; -1 for none
    bool changed = false;
};

using MleWidget = RoutedScrollArea<MleBase>;

// The widget is looked up for each message. While the handle has no MleBase, the reply is zero and
// no default handling runs.
MRESULT MleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    auto* m = w != nullptr ? dynamic_cast<MleBase*>(w->widget) : nullptr;
    if (m == nullptr) {
        return nullptr;
    }
    switch (msg) {
    case WM_CREATE:
        if (!w->text.empty()) {
            WinSetWindowText(hwnd, w->text.c_str());
        }
        // Setting the initial text runs the textChanged handler, which marks the text changed, so
        // the flag is cleared last.
        m->changed = false;
        return nullptr;
    case WM_SETWINDOWPARAMS: {
        auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
        if (wp == nullptr || (wp->fsStatus & WPM_TEXT) == 0) {
            return MRFROMLONG(FALSE);
        }
        const QString text = ToQt(wp->pszText);
        // Text set as a whole is not cut: with a limit of 10, a text of 25 raises the limit to 25.
        // This has to come before setPlainText, whose handler would otherwise trim the text and
        // report an overflow.
        if (m->limit >= 0 && text.size() > m->limit) {
            m->limit = static_cast<int>(text.size());
        }
        m->setPlainText(text);
        return MRFROMLONG(TRUE);
    }
    case WM_QUERYWINDOWPARAMS: {
        auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
        if (wp == nullptr) {
            return MRFROMLONG(FALSE);
        }
        const QString text = m->toPlainText();
        // With WPM_TEXT, cchText holds the buffer size going in and CopyOut's result coming out.
        // With WPM_CCHTEXT alone it receives the byte length of the converted text.
        if ((wp->fsStatus & WPM_TEXT) != 0) {
            wp->cchText =
                static_cast<ULONG>(CopyOut(text, static_cast<LONG>(wp->cchText), wp->pszText));
        } else if ((wp->fsStatus & WPM_CCHTEXT) != 0) {
            std::string bytes = FromQt(text);
            wp->cchText = static_cast<ULONG>(bytes.size());
            SecureWipe(bytes);
        }
        return MRFROMLONG(TRUE);
    }
    case MLM_SETTEXTLIMIT:
        // The cast to LONG keeps the sign, and a negative limit means none. Text already too long
        // stays until its next change.
        m->limit = static_cast<int>(static_cast<LONG>(LONGFROMMP(mp1)));
        return MRFROMLONG(TRUE);
    case MLM_QUERYTEXTLIMIT:
        return MRFROMLONG(static_cast<ULONG>(m->limit));
    case MLM_QUERYCHANGED:
        return MRFROMLONG(m->changed ? TRUE : FALSE);
    case MLM_SETCHANGED: {
        const bool was = m->changed;
        m->changed = LONGFROMMP(mp1) != 0;
        return MRFROMLONG(was ? TRUE : FALSE);
    }
    case MLM_SETREADONLY: {
        const bool was = m->isReadOnly();
        m->setReadOnly(LONGFROMMP(mp1) != 0);
        return MRFROMLONG(was ? TRUE : FALSE);
    }
    case MLM_QUERYREADONLY:
        return MRFROMLONG(m->isReadOnly() ? TRUE : FALSE);
    case MLM_SETSEL: {
        QTextCursor c = m->textCursor();
        const int length = static_cast<int>(m->toPlainText().size());
        // The first position becomes the anchor, the second the cursor. In a text of 5 characters,
        // (2, 99) selects from 2 to 5.
        c.setPosition(std::clamp<int>(static_cast<int>(LONGFROMMP(mp1)), 0, length));
        c.setPosition(std::clamp<int>(static_cast<int>(LONGFROMMP(mp2)), 0, length),
                      QTextCursor::KeepAnchor);
        m->setTextCursor(c);
        return MRFROMLONG(TRUE);
    }
    case MLM_QUERYTEXTLENGTH:
        // Counts bytes after conversion, whereas the limit is compared with QString's own length.
        return MRFROMLONG(static_cast<ULONG>(FromQt(m->toPlainText()).size()));
    case MLM_INSERT:
        m->insertPlainText(ToQt(static_cast<PCSZ>(PVOIDFROMMP(mp1))));
        return MRFROMLONG(TRUE);
    case WM_CHAR:
        // Tab belongs to the text unless the style gives it to the dialog.
        return ControlChar(hwnd, mp1, mp2, (w->style & MLS_IGNORETAB) != 0);
    case WM_SETFOCUS:
        NotifyOwner(hwnd, LONGFROMMP(mp2) != 0 ? MLN_SETFOCUS : MLN_KILLFOCUS);
        return nullptr;
    default:
        return ControlDefault(hwnd, msg, mp1, mp2);
    }
}

WindowLink* MakeMle(Window& w, QWidget* parent, const CREATESTRUCT& cs) {
    auto* m = new MleWidget(parent);
    m->self = w.hwnd;
    const ULONG style = cs.flStyle;
    m->setLineWrapMode((style & MLS_WORDWRAP) != 0 ? QPlainTextEdit::WidgetWidth
                                                   : QPlainTextEdit::NoWrap);
    m->setFrameShape((style & MLS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    m->setVerticalScrollBarPolicy((style & MLS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy((style & MLS_HSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    m->setReadOnly((style & MLS_READONLY) != 0);
    // WM_CHAR decides about Tab from MLS_IGNORETAB, so Qt must not move the focus by itself.
    m->setTabChangesFocus(false);
    // Qt reports moves without a pressed button only when tracking is on, and in a scroll area the
    // viewport receives them.
    m->viewport()->setMouseTracking(true);
    const HWND hwnd = w.hwnd;
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [hwnd, m] {
        if (m->limit >= 0 && m->toPlainText().size() > m->limit) {
            // Typing past the limit is refused: the last characters typed go again.
            QTextCursor c = m->textCursor();
            const int excess = static_cast<int>(m->toPlainText().size()) - m->limit;
            // With a limit of 10 and 12 characters after a paste, the 2 before the cursor go. The
            // removal emits textChanged again, so a nested run that finds the text within the
            // limit sends MLN_CHANGE before this one sends MLN_OVERFLOW.
            c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, excess);
            c.removeSelectedText();
            Guarded([hwnd] { NotifyOwner(hwnd, MLN_OVERFLOW); });
            return;
        }
        m->changed = true;
        Guarded([hwnd] { NotifyOwner(hwnd, MLN_CHANGE); });
    });
    return m;
}

} // namespace

void RegisterMleClass() {
    RegisterBuiltinClass(WC_MLE, MleProc, CS_SIZEREDRAW, 4, MakeMle);
}

} // namespace pm::detail
