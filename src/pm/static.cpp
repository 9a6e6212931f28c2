// The static control: text, group box, icon, bitmap and plain rectangles.

#include "pm/detail/control.h"
#include "pm/detail/paint.h"
#include "pm/detail/text.h"

#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <cstdlib>

namespace pm::detail {

namespace {

// Shows text, group boxes, icons, bitmaps and plain rectangles, the type bits of the window style
// choosing which. A text of the form "#id", at creation or set later, goes through LoadFromText
// and becomes a picture handle kept in the widget, while SM_SETHANDLE puts a caller's handle
// there. paintEvent looks the handle up again at each painting. The two owns flags tell whether
// the picture was loaded here, and ReleaseOwn destroys just those, before a reload and at
// WM_DESTROY.
class StaticBase : public QWidget {
public:
    using QWidget::QWidget;
    // The way from the widget back to its Window; paintEvent draws nothing while it finds none.
    HWND self = NULLHANDLE;
    HPOINTER icon = NULLHANDLE;
    HBITMAP bitmap = NULLHANDLE;
    // True just for a pointer loaded here by resource id. A system pointer, or a new handle given
    // by SM_SETHANDLE, is not destroyed by this control.
    bool ownsIcon = false;
    bool ownsBitmap = false;

protected:
    void paintEvent(QPaintEvent*) override;
};

using StaticWidget = Routed<StaticBase>;

ULONG Kind(const Window& w) {
    return w.style & SS_TYPEMASK;
}

void ReleaseOwn(StaticBase& s) {
    if (s.ownsBitmap && s.bitmap != NULLHANDLE) {
        GpiDeleteBitmap(s.bitmap);
    }
    if (s.ownsIcon && s.icon != NULLHANDLE) {
        WinDestroyPointer(s.icon);
    }
    // Cleared even when not owned, so a second call finds nothing to destroy and painting finds no
    // stale handle.
    s.bitmap = NULLHANDLE;
    s.icon = NULLHANDLE;
    s.ownsBitmap = s.ownsIcon = false;
}

// "#id" names a resource.
bool ResourceId(const std::string& text, ULONG* id) {
    // "#12" gives 12. "12" has no mark, "#" has no number, and "#12a" is refused below because the
    // parse stops at the "a".
    if (text.size() < 2 || text[0] != '#') {
        return false;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + 1, &end, 10);
    if (end == nullptr || *end != '\0') {
        return false;
    }
    *id = static_cast<ULONG>(value);
    return true;
}

void LoadFromText(Window& w, StaticBase& s) {
    ULONG id = 0;
    // An ordinary text leaves the present picture and its ownership as they are.
    if (!ResourceId(w.text, &id)) {
        return;
    }
    if (Kind(w) == SS_ICON || Kind(w) == SS_SYSICON) {
        // The old picture goes before the new one is loaded, so after a failed load the control is
        // empty and does not show the former picture.
        ReleaseOwn(s);
        s.icon = Kind(w) == SS_SYSICON
                     ? WinQuerySysPointer(HWND_DESKTOP, static_cast<LONG>(id), FALSE)
                     : WinLoadPointer(HWND_DESKTOP, NULLHANDLE, id);
        // WinQuerySysPointer was asked for no copy (FALSE), so the pointer belongs to the system
        // and must not be destroyed here.
        s.ownsIcon = Kind(w) == SS_ICON && s.icon != NULLHANDLE;
    } else if (Kind(w) == SS_BITMAP) {
        ReleaseOwn(s);
        s.bitmap = GpiLoadBitmap(NULLHANDLE, NULLHANDLE, id, 0, 0);
        s.ownsBitmap = s.bitmap != NULLHANDLE;
        BITMAPINFOHEADER2 info{};
        if (GpiQueryBitmapInfoHeader(s.bitmap, &info)) {
            // A bitmap static is as large as its bitmap; its lower-left corner stays.
            WinSetWindowPos(w.hwnd, NULLHANDLE, 0, 0, static_cast<LONG>(info.cx),
                            static_cast<LONG>(info.cy), SWP_SIZE | SWP_NOADJUST);
        }
    }
}

void StaticBase::paintEvent(QPaintEvent*) {
    Window* w = FindWindow(self);
    if (w == nullptr) {
        return;
    }
    QStylePainter p(this);
    const QRect r = rect();
    const ULONG kind = Kind(*w);
    const QColor fore =
        palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText);
    switch (kind) {
    case SS_TEXT: {
        const ULONG st = w->style;
        // The tests run in order: with both bits set, DT_CENTER wins over DT_RIGHT, and DT_VCENTER
        // over DT_BOTTOM. With none set the text stands at the top left.
        int flags = (st & DT_CENTER) != 0  ? Qt::AlignHCenter
                    : (st & DT_RIGHT) != 0 ? Qt::AlignRight
                                           : Qt::AlignLeft;
        flags |= (st & DT_VCENTER) != 0  ? Qt::AlignVCenter
                 : (st & DT_BOTTOM) != 0 ? Qt::AlignBottom
                                         : Qt::AlignTop;
        if ((st & DT_WORDBREAK) != 0) {
            flags |= Qt::TextWordWrap;
        }
        QString text = ToQt(std::string_view(w->text));
        // Qt reads "&" as an underline mark just with TextShowMnemonic; without DT_MNEMONIC the
        // character is drawn as it is.
        if ((st & DT_MNEMONIC) != 0) {
            text = MnemonicToQt(text);
            flags |= Qt::TextShowMnemonic;
        }
        p.setPen((st & DT_HALFTONE) != 0 ? palette().color(QPalette::Disabled, QPalette::WindowText)
                                         : fore);
        p.drawText(r, flags, text);
        break;
    }
    case SS_GROUPBOX: {
        QStyleOptionGroupBox opt;
        opt.initFrom(this);
        opt.text = MnemonicToQt(ToQt(std::string_view(w->text)));
        opt.textAlignment = Qt::AlignLeft | Qt::AlignTop;
        opt.textColor = fore;
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.lineWidth = 1;
        opt.features = QStyleOptionFrame::None;
        p.drawComplexControl(QStyle::CC_GroupBox, opt);
        break;
    }
    case SS_ICON:
    case SS_SYSICON:
        if (PointerObject* ptr = FindPointer(icon)) {
            const int size = WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
            const QPixmap pix =
                ptr->icon.pixmap(QSize(size, size), isEnabled() ? QIcon::Normal : QIcon::Disabled);
            // The logical size, not the pixel count: on a screen scaled by two, a 64-pixel pixmap
            // shows as 32. In a control 40 wide it then starts at (40 - 32) / 2 = 4.
            const QSize shown = pix.deviceIndependentSize().toSize();
            p.drawPixmap(
                QRect(QPoint((r.width() - shown.width()) / 2, (r.height() - shown.height()) / 2),
                      shown),
                pix);
        }
        break;
    case SS_BITMAP:
        if (BitmapObject* bm = FindBitmap(bitmap)) {
            // Holds the bitmap to the lower edge: 30 high in a control of 50 it starts at y = 20,
            // and 60 high at y = -10, losing its top rows.
            p.drawPixmap(0, r.height() - bm->pixmap.height(), bm->pixmap);
        }
        break;
    case SS_FGNDRECT:
        p.fillRect(r, fore);
        break;
    case SS_BKGNDRECT:
        p.fillRect(r, palette().color(QPalette::Window));
        break;
    case SS_HALFTONERECT:
        p.fillRect(r, palette().color(QPalette::Mid));
        break;
    case SS_FGNDFRAME:
    case SS_BKGNDFRAME:
    case SS_HALFTONEFRAME:
        p.setPen(kind == SS_FGNDFRAME    ? fore
                 : kind == SS_BKGNDFRAME ? palette().color(QPalette::Window)
                                         : palette().color(QPalette::Mid));
        // drawRect with a thin pen covers one pixel more than the width and height given; without
        // the adjustment the right and bottom lines would fall outside the widget.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    default:
        break;
    }
}

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    auto* s = w != nullptr ? dynamic_cast<StaticBase*>(w->widget) : nullptr;
    if (s == nullptr) {
        return nullptr;
    }
    switch (msg) {
    case WM_CREATE:
        if (Kind(*w) == SS_GROUPBOX) {
            s->lower(); // under the controls it surrounds, whatever the creation order
        }
        // The window's text is already set, so a control created with "#id" gets its picture here.
        LoadFromText(*w, *s);
        return nullptr;
    case WM_DESTROY:
        ReleaseOwn(*s);
        return nullptr;
    case SM_SETHANDLE: {
        const LHANDLE h = LONGFROMMP(mp1);
        if (Kind(*w) == SS_BITMAP) {
            if (s->ownsBitmap && s->bitmap != h) {
                GpiDeleteBitmap(s->bitmap);
            }
            // Setting the same handle again keeps the ownership. If the control owns 7, setting 7
            // changes nothing, while setting 9 deletes 7 and leaves 9 to the caller.
            s->ownsBitmap = s->ownsBitmap && s->bitmap == h;
            s->bitmap = h;
        } else {
            if (s->ownsIcon && s->icon != h) {
                WinDestroyPointer(s->icon);
            }
            s->ownsIcon = s->ownsIcon && s->icon == h;
            s->icon = h;
        }
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return MRFROMLONG(TRUE);
    }
    case SM_QUERYHANDLE:
        return MRFROMLONG(Kind(*w) == SS_BITMAP ? s->bitmap : s->icon);
    case WM_SETWINDOWPARAMS: {
        // Has to run first, because LoadFromText reads the window's text and not the message's
        // parameters.
        MRESULT r = DefaultWindowParams(*w, msg, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
        LoadFromText(*w, *s);
        s->update();
        return r;
    }
    case WM_HITTEST:
        // Must agree with MakeStatic, which makes the same two kinds transparent to Qt's mouse
        // events.
        return MRFROMSHORT(Kind(*w) == SS_TEXT || Kind(*w) == SS_GROUPBOX ? HT_TRANSPARENT
                                                                          : HT_NORMAL);
    case WM_PAINT:
        // Painting goes to the widget's Qt side and not to WinDefWindowProc.
        RunQtBase(hwnd, msg, mp1, mp2);
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

WindowLink* MakeStatic(Window& w, QWidget* parent, const CREATESTRUCT& cs) {
    auto* s = new StaticWidget(parent);
    s->self = w.hwnd;
    s->setFocusPolicy(Qt::NoFocus);
    const ULONG kind = cs.flStyle & SS_TYPEMASK;
    if (kind == SS_TEXT || kind == SS_GROUPBOX) {
        // Labels and frames never take the mouse or drops: the windows under them do.
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return s;
}

} // namespace

void RegisterStaticClass() {
    RegisterBuiltinClass(WC_STATIC, StaticProc, CS_SIZEREDRAW, 4, MakeStatic);
}

} // namespace pm::detail
