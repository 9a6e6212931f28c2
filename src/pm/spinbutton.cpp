// The spin button: a number between limits, with its own arrows.

#include "pm/detail/control.h"
#include "pm/detail/text.h"

#include <QLineEdit>
#include <QSpinBox>
#include <climits>

namespace pm::detail {

namespace {

// Implements the spin button on a QSpinBox: MakeSpinButton builds the widget from the style bits
// and SpinProc turns window messages into calls on it. The widget holds a value and a text that
// may differ while the user types; ParseText judges the text, and SPBM_QUERYVALUE decides whether
// it becomes the value. SPBN_CHANGE reaches the owner through Qt's valueChanged signal, or by an
// explicit call after SPBM_SETCURRENTVALUE, whose own change is made with signals blocked.
class SpinBase : public QSpinBox {
public:
    using QSpinBox::lineEdit;
    using QSpinBox::QSpinBox;
    using QSpinBox::textFromValue;
    // The typed text counts only once it is queried and valid, as the program decides.
    bool ParseText(LONG* value) const {
        bool ok = false;
        // Parsed in 64 bits, so a number too large for a LONG fails the range test instead of
        // wrapping. With limits 0 to 100, "42" gives 42, while "420", "abc" and an empty text give
        // false and leave *value untouched.
        const qlonglong n = cleanText().trimmed().toLongLong(&ok);
        if (!ok || n < minimum() || n > maximum()) {
            return false;
        }
        *value = static_cast<LONG>(n);
        return true;
    }
};

using SpinWidget = Routed<SpinBase>;

void SetQuietly(SpinBase* s, int value) {
    const bool blocked = s->blockSignals(true);
    s->setValue(value);
    // Puts back the earlier blocking state, not plain false, so a caller that had blocked signals
    // itself stays blocked.
    s->blockSignals(blocked);
}

MRESULT SpinProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    auto* s = w != nullptr ? dynamic_cast<SpinBase*>(w->widget) : nullptr;
    if (s == nullptr) {
        return nullptr;
    }
    switch (msg) {
    case SPBM_SETLIMITS:
    case SPBM_OVERRIDESETLIMITS: {
        const LONG upper = static_cast<LONG>(LONGFROMMP(mp1));
        const LONG lower = static_cast<LONG>(LONGFROMMP(mp2));
        if (lower > upper) {
            return MRFROMLONG(FALSE);
        }
        // setRange pulls the value into the new limits: 50 becomes 10 under 0 to 10. The signals
        // are blocked, so the owner hears nothing of that.
        const bool blocked = s->blockSignals(true);
        s->setRange(lower, upper);
        s->blockSignals(blocked);
        return MRFROMLONG(TRUE);
    }
    case SPBM_QUERYLIMITS:
        if (auto* upper = static_cast<LONG*>(PVOIDFROMMP(mp1))) {
            *upper = s->maximum();
        }
        if (auto* lower = static_cast<LONG*>(PVOIDFROMMP(mp2))) {
            *lower = s->minimum();
        }
        return MRFROMLONG(TRUE);
    case SPBM_SETCURRENTVALUE: {
        const LONG value = static_cast<LONG>(LONGFROMMP(mp1));
        // Refused here because setValue would clamp silently, and the caller would take a
        // different value for its own.
        if (value < s->minimum() || value > s->maximum()) {
            return MRFROMLONG(FALSE);
        }
        SetQuietly(s, value);
        // Sent by hand since the signal was blocked; the owner hears it once, even when the value
        // was the same before.
        NotifyOwner(hwnd, SPBN_CHANGE);
        return MRFROMLONG(TRUE);
    }
    case SPBM_QUERYVALUE: {
        auto* out = static_cast<LONG*>(PVOIDFROMMP(mp1));
        const USHORT mode = SHORT2FROMMP(mp2);
        LONG typed = 0;
        const bool valid = s->ParseText(&typed);
        // With limits 0 to 100, value 5 and text "42", SPBQ_DONOTUPDATE reports 42 and keeps 5,
        // while the other modes make 42 the value. With text "420" the reply is FALSE and 5 is
        // reported; SPBQ_ALWAYSUPDATE also puts "5" back into the field.
        if (valid && mode != SPBQ_DONOTUPDATE) {
            SetQuietly(s, typed);
        } else if (!valid && mode == SPBQ_ALWAYSUPDATE) {
            s->lineEdit()->setText(s->textFromValue(s->value())); // the last valid value again
        }
        if (out != nullptr) {
            *out = valid && mode == SPBQ_DONOTUPDATE ? typed : s->value();
        }
        return MRFROMLONG(valid ? TRUE : FALSE);
    }
    case SPBM_SPINUP:
    case SPBM_SPINDOWN:
        // A count of zero or less still moves one step. stepBy stops at the limits, and its
        // valueChanged signal notifies the owner.
        s->stepBy((msg == SPBM_SPINUP ? 1 : -1) *
                  std::max<int>(1, static_cast<int>(LONGFROMMP(mp1))));
        return MRFROMLONG(TRUE);
    case SPBM_SETTEXTLIMIT:
        return MRFROMLONG(TRUE);
    case WM_SETWINDOWPARAMS: {
        auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
        if (wp == nullptr || (wp->fsStatus & WPM_TEXT) == 0) {
            return MRFROMLONG(FALSE);
        }
        // Changes the text but not yet the value, because keyboard tracking is off.
        s->lineEdit()->setText(ToQt(wp->pszText));
        return MRFROMLONG(TRUE);
    }
    case WM_QUERYWINDOWPARAMS: {
        auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
        if (wp == nullptr) {
            return MRFROMLONG(FALSE);
        }
        const QString text = s->lineEdit()->text();
        if ((wp->fsStatus & WPM_TEXT) != 0) {
            wp->cchText =
                static_cast<ULONG>(CopyOut(text, static_cast<LONG>(wp->cchText), wp->pszText));
        } else if ((wp->fsStatus & WPM_CCHTEXT) != 0) {
            // The length is that of the converted text, which can differ from the number of
            // characters in the QString.
            wp->cchText = static_cast<ULONG>(FromQt(text).size());
        }
        return MRFROMLONG(TRUE);
    }
    case WM_SETFOCUS:
        NotifyOwner(hwnd, LONGFROMMP(mp2) != 0 ? SPBN_SETFOCUS : SPBN_KILLFOCUS);
        return nullptr;
    default:
        return ControlDefault(hwnd, msg, mp1, mp2);
    }
}

WindowLink* MakeSpinButton(Window& w, QWidget* parent, const CREATESTRUCT& cs) {
    auto* s = new SpinWidget(parent);
    const ULONG style = cs.flStyle;
    // QSpinBox starts with 0 to 99, which would refuse other values until the program sets its
    // limits.
    s->setRange(INT_MIN, INT_MAX);
    s->setValue(0);
    // Otherwise valueChanged, and with it SPBN_CHANGE, would come at each keystroke of a
    // half-typed number.
    s->setKeyboardTracking(false);
    s->setAccelerated((style & SPBS_FASTSPIN) != 0);
    s->setReadOnly((style & SPBS_READONLY) != 0);
    s->setFrame((style & SPBS_NOBORDER) == 0);
    s->setButtonSymbols((style & SPBS_MASTER) != 0 ? QAbstractSpinBox::UpDownArrows
                                                   : QAbstractSpinBox::NoButtons);
    // SPBS_JUSTCENTER serves as the mask too, so the styles are compared for equality; anything
    // else aligns left.
    const ULONG just = style & SPBS_JUSTCENTER;
    s->setAlignment(just == SPBS_JUSTRIGHT    ? Qt::AlignRight | Qt::AlignVCenter
                    : just == SPBS_JUSTCENTER ? Qt::AlignHCenter | Qt::AlignVCenter
                                              : Qt::AlignLeft | Qt::AlignVCenter);
    s->lineEdit()->setAcceptDrops(false);
    const HWND hwnd = w.hwnd;
    // Connected after the first setRange and setValue, so that creation notifies nobody. The
    // lambda keeps the handle and not the Window reference.
    QObject::connect(s, &QSpinBox::valueChanged, s,
                     [hwnd] { Guarded([hwnd] { NotifyOwner(hwnd, SPBN_CHANGE); }); });
    return s;
}

} // namespace

void RegisterSpinButtonClass() {
    RegisterBuiltinClass(WC_SPINBUTTON, SpinProc, CS_SIZEREDRAW, 4, MakeSpinButton);
}

} // namespace pm::detail
