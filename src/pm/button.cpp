// The button control: push buttons (text or bitmap), check boxes and radio buttons.

#include "pm/detail/control.h"
#include "pm/detail/paint.h"
#include "pm/detail/text.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>

namespace pm::detail {

namespace {

ULONG Kind(ULONG style) {
    // The primary style is a number within the masked bits, not a set of flags, so it has to be
    // compared as a whole.
    return style & BS_PRIMARYSTYLES;
}

bool IsCheck(ULONG style) {
    const ULONG k = Kind(style);
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

bool IsRadio(ULONG style) {
    return Kind(style) == BS_RADIOBUTTON || Kind(style) == BS_AUTORADIOBUTTON;
}

bool IsAuto(ULONG style) {
    const ULONG k = Kind(style);
    return k == BS_AUTOCHECKBOX || k == BS_AUTO3STATE || k == BS_AUTORADIOBUTTON;
}

// Keeps the picture at its full size, so that each resize scales from the original and not from an
// already reduced icon.
class PushBase : public QPushButton {
public:
    using QPushButton::QPushButton;
    QPixmap bitmap;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QPushButton::resizeEvent(e);
        FitIcon();
    }

public:
    void FitIcon() {
        if (bitmap.isNull()) {
            return;
        }
        // The picture keeps its proportions inside the button's face.
        const QSize room = size() - QSize(8, 8);
        // A 200x50 picture on a 108x48 button has room for 100x40 and is shown at 100x25. A 16x16
        // one stays 16x16, since the room is first limited to the picture's own size. The lower
        // limit of 8x8 keeps the size positive on tiny buttons.
        setIconSize(bitmap.size().scaled(room.boundedTo(bitmap.size()).expandedTo(QSize(8, 8)),
                                         Qt::KeepAspectRatio));
    }
};

// Buttons that are not automatic notify without changing their state themselves.
template <class Base>
class ManualBase : public Base {
public:
    using Base::Base;
    bool automatic = true;

protected:
    // Qt calls this on a click, before it emits clicked. Skipping the base leaves the mark alone,
    // yet the owner still gets BN_CLICKED and can set the state with BM_SETCHECK.
    void nextCheckState() override {
        if (automatic) {
            Base::nextCheckState();
        }
    }
};

using PushWidget = Routed<PushBase>;
using CheckWidget = Routed<ManualBase<QCheckBox>>;
using RadioWidget = Routed<ManualBase<QRadioButton>>;

void SetText(Window& w) {
    auto* button = dynamic_cast<QAbstractButton*>(w.widget);
    if (button == nullptr) {
        return;
    }
    if (auto* push = dynamic_cast<PushBase*>(button);
        push != nullptr && (w.style & BS_BITMAP) != 0) {
        // The text of a bitmap button names a resource: "#12" loads number 12. "#", "#0" and
        // "#12a" give an empty picture, because the number must be non-zero and reach the end of
        // the text.
        const std::string& t = w.text;
        char* end = nullptr;
        const unsigned long id =
            t.size() > 1 && t[0] == '#' ? std::strtoul(t.c_str() + 1, &end, 10) : 0;
        push->bitmap = id != 0 && end != nullptr && *end == '\0'
                           ? BitmapResource(static_cast<ULONG>(id))
                           : QPixmap();
        push->setText(QString());
        push->setIcon(QIcon(push->bitmap));
        push->FitIcon();
        return;
    }
    button->setText(MnemonicToQt(ToQt(std::string_view(w.text))));
}

LONG State(QAbstractButton* b) {
    if (auto* c = dynamic_cast<QCheckBox*>(b)) {
        // Asked first, because Qt also reports a partially checked box as checked.
        return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
    }
    return b->isChecked() ? 1 : 0;
}

void Clicked(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return;
    }
    // The owner may destroy this button while handling the message. The scope makes Bury keep the
    // widget until Qt's own click code has returned.
    RouteScope scope;
    if (Kind(w->style) == BS_PUSHBUTTON || Kind(w->style) == BS_USERBUTTON) {
        // Push buttons send a command and never BN_CLICKED; without an owner the click has no
        // effect.
        if (w->owner != NULLHANDLE) {
            WinSendMsg(w->owner, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(w->id)),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        }
        return;
    }
    NotifyOwner(hwnd, BN_CLICKED);
}

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    auto* b = w != nullptr ? dynamic_cast<QAbstractButton*>(w->widget) : nullptr;
    if (b == nullptr) {
        return nullptr;
    }
    switch (msg) {
    case WM_CREATE:
        SetText(*w);
        return nullptr;
    case BM_SETCHECK: {
        const LONG old = State(b);
        const LONG value = static_cast<LONG>(SHORT1FROMMP(mp1));
        // Keeps Qt's change signals quiet while the program sets the state. The earlier setting is
        // restored afterwards, so a block already in force stays.
        const bool blocked = b->blockSignals(true);
        if (auto* c = dynamic_cast<QCheckBox*>(b)) {
            c->setCheckState(value == 2   ? Qt::PartiallyChecked
                             : value != 0 ? Qt::Checked
                                          : Qt::Unchecked);
        } else {
            b->setChecked(value != 0);
        }
        b->blockSignals(blocked);
        return MRFROMLONG(static_cast<ULONG>(old));
    }
    case BM_QUERYCHECK:
        return MRFROMLONG(static_cast<ULONG>(State(b)));
    case BM_QUERYCHECKINDEX:
        return MRFROMLONG(static_cast<ULONG>(-1));
    case BM_CLICK:
        // Takes the same path as a user's click, through nextCheckState and the clicked signal to
        // Clicked. Qt ignores it on a disabled button.
        b->click();
        return nullptr;
    case BM_SETHILITE:
        b->setDown(SHORT1FROMMP(mp1) != 0);
        return MRFROMLONG(TRUE);
    case BM_QUERYHILITE:
        return MRFROMLONG(b->isDown() ? TRUE : FALSE);
    case BM_SETDEFAULT:
        if (auto* push = dynamic_cast<QPushButton*>(b)) {
            push->setDefault(SHORT1FROMMP(mp1) != 0);
            // The style bit follows the widget, so that w.style keeps telling which button is the
            // default.
            if (SHORT1FROMMP(mp1) != 0) {
                w->style |= BS_DEFAULT;
            } else {
                w->style &= ~BS_DEFAULT;
            }
        }
        return MRFROMLONG(TRUE);
    case WM_SETWINDOWPARAMS: {
        MRESULT r = DefaultWindowParams(*w, msg, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
        // SetText reads w.text, so it has to come after the default handling of the new
        // parameters.
        SetText(*w);
        return r;
    }
    default:
        return ControlDefault(hwnd, msg, mp1, mp2);
    }
}

WindowLink* MakeButton(Window& w, QWidget* parent, const CREATESTRUCT& cs) {
    const ULONG style = cs.flStyle;
    WindowLink* link = nullptr;
    QAbstractButton* button = nullptr;
    if (IsCheck(style)) {
        auto* c = new CheckWidget(parent);
        c->automatic = IsAuto(style);
        c->setTristate(Kind(style) == BS_3STATE || Kind(style) == BS_AUTO3STATE);
        link = c;
        button = c;
    } else if (IsRadio(style)) {
        auto* r = new RadioWidget(parent);
        r->automatic = IsAuto(style);
        // Qt then unchecks the other automatic radio buttons of the same parent. For the manual
        // kind that is left to the owner.
        r->setAutoExclusive(IsAuto(style));
        link = r;
        button = r;
    } else {
        auto* p = new PushWidget(parent);
        p->setDefault((style & BS_DEFAULT) != 0);
        // Qt would otherwise let a button in a dialog become the default on gaining focus,
        // whatever BS_DEFAULT says.
        p->setAutoDefault(false);
        p->setFlat((style & BS_NOBORDER) != 0);
        link = p;
        button = p;
    }
    if ((style & BS_NOPOINTERFOCUS) != 0) {
        // Still reachable with the Tab key, but a mouse click leaves the focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
    }
    // The handle is captured and not the Window, which may be gone when the signal comes; Clicked
    // looks it up again.
    const HWND hwnd = w.hwnd;
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [hwnd] { Guarded([hwnd] { Clicked(hwnd); }); });
    return link;
}

} // namespace

void RegisterButtonClass() {
    RegisterBuiltinClass(WC_BUTTON, ButtonProc, CS_SIZEREDRAW, 4, MakeButton);
}

} // namespace pm::detail
