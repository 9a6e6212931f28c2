// Presentation parameters and system values.

#include "pm/detail/paint.h"
#include "pm/detail/state.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cstring>

namespace pm::detail {

namespace {

// Keeps presentation parameters as raw bytes per window and answers queries for system metrics.
// WinSetPresParam and WinRemovePresParam change the window's map and then send
// WM_PRESPARAMCHANGED; WinQueryPresParam reads the map and climbs to the parents. ApplyPresParams
// turns what the window itself has set into a Qt font and palette, with Own and OwnColor doing the
// lookups. WinQuerySysValue is separate from the parameters and takes its numbers from the screen,
// Qt's style and settings, or constants.
const std::vector<unsigned char>* Own(const Window& w, ULONG id) {
    auto it = w.presParams.find(id);
    return it == w.presParams.end() ? nullptr : &it->second;
}

std::optional<QColor> OwnColor(const Window& w, ULONG rgbId, ULONG indexId) {
    LONG value = 0;
    // An RGB value wins over an index. A value shorter than a LONG is passed over, so the index
    // still gets its turn.
    if (const auto* v = Own(w, rgbId); v != nullptr && v->size() >= sizeof value) {
        std::memcpy(&value, v->data(), sizeof value);
        return ParamColor(value);
    }
    if (const auto* v = Own(w, indexId); v != nullptr && v->size() >= sizeof value) {
        std::memcpy(&value, v->data(), sizeof value);
        return IndexColor(value);
    }
    return std::nullopt;
}

} // namespace

void ApplyPresParams(Window& w) {
    if (const auto* font = Own(w, PP_FONTNAMESIZE)) {
        std::string nameSize(font->begin(), font->end());
        nameSize = nameSize.c_str(); // up to the terminating zero
        w.widget->setFont(FontFromNameSize(nameSize.c_str()));
    } else {
        w.widget->setFont(QFont());
    }
    // Starts from the parent's palette so that roles without a colour of their own match the
    // surroundings.
    QPalette pal = w.widget->parentWidget() != nullptr ? w.widget->parentWidget()->palette()
                                                       : QApplication::palette();
    bool own = false;
    if (auto bg = OwnColor(w, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX)) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            pal.setColor(role, *bg);
        }
        own = true;
    }
    if (auto fg = OwnColor(w, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX)) {
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            pal.setColor(role, *fg);
        }
        own = true;
    }
    if (own) {
        w.widget->setPalette(pal);
    } else {
        // An empty palette drops earlier settings, so the widget inherits again once its colours
        // are removed.
        w.widget->setPalette(QPalette());
    }
    // A child widget does not fill its background by default, so a background colour would not
    // show without this.
    if (!w.widget->isWindow()) {
        w.widget->setAutoFillBackground(Own(w, PP_BACKGROUNDCOLOR) != nullptr ||
                                        Own(w, PP_BACKGROUNDCOLORINDEX) != nullptr);
    }
    w.widget->update();
}

} // namespace pm::detail

using namespace pm::detail;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr || (pbParam == nullptr && cbParam > 0)) {
        return FALSE;
    }
    const auto* bytes = static_cast<const unsigned char*>(pbParam);
    // Replaces any earlier value whole. With cbParam 0 the id is stored with an empty value, which
    // counts as set.
    w->presParams[id].assign(bytes, bytes + cbParam);
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), MPVOID);
    return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs) {
    // Both ids are tried on one window before its parent is: id2 set here beats id1 set on the
    // parent.
    for (const Window* w = FindWindow(hwnd); w != nullptr; w = FindWindow(w->parent)) {
        for (ULONG id : {id1, id2}) {
            if (id == 0) {
                continue;
            }
            const auto* v = Own(*w, id);
            if (v == nullptr) {
                continue;
            }
            std::vector<unsigned char> value = *v;
            const bool index = (id == id1 && (fs & QPF_ID1COLORINDEX) != 0) ||
                               (id == id2 && (fs & QPF_ID2COLORINDEX) != 0);
            if (index && value.size() >= sizeof(LONG)) {
                LONG i = 0;
                std::memcpy(&i, value.data(), sizeof i);
                // rgb() carries alpha in the top byte; the mask turns 0xFFFF0000 into 0x00FF0000.
                // Only the copy changes, the window keeps the index.
                const LONG rgb = static_cast<LONG>(IndexColor(i).rgb() & 0xFFFFFF);
                std::memcpy(value.data(), &rgb, sizeof rgb);
            }
            // The count is what fits: a 12-byte value and an 8-byte buffer give 8. An empty value
            // gives 0, as a missing one does.
            const ULONG n = std::min<ULONG>(cbBuf, static_cast<ULONG>(value.size()));
            if (pbBuf != nullptr && n > 0) {
                std::memcpy(pbBuf, value.data(), n);
            }
            if (pulId != nullptr) {
                *pulId = id;
            }
            return n;
        }
        if ((fs & QPF_NOINHERIT) != 0) {
            break;
        }
    }
    return 0;
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
    Window* w = FindWindow(hwnd);
    // Removing an id that is not set fails and sends no message.
    if (w == nullptr || w->presParams.erase(id) == 0) {
        return FALSE;
    }
    WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), MPVOID);
    return TRUE;
}

LONG WinQuerySysValue(HWND, LONG iSysValue) {
    // While DesktopActive() is false every query gives 0, ahead of the calls into Qt below.
    if (!DesktopActive()) {
        return 0;
    }
    switch (iSysValue) {
    case SV_CXSCREEN:
        return ScreenRect().width();
    case SV_CYSCREEN:
        return ScreenRect().height();
    case SV_CXFULLSCREEN:
    case SV_CYFULLSCREEN: {
        QScreen* s = QGuiApplication::primaryScreen();
        const QRect r = s != nullptr ? s->availableGeometry() : ScreenRect();
        return iSysValue == SV_CXFULLSCREEN ? r.width() : r.height();
    }
    case SV_CXVSCROLL:
    case SV_CYHSCROLL:
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SV_CYTITLEBAR:
    case SV_CXMINMAXBUTTON:
    case SV_CYMINMAXBUTTON:
        return 0;
    case SV_CXBORDER:
    case SV_CYBORDER:
        return 1;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:
        return 3;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER:
        return 4;
    case SV_CYMENU: {
        // The height of a menu bar as the desktop's style draws it.
        static LONG height = 0;
        // Measured on a throwaway bar at the first query and kept for later ones; the bar gets an
        // entry so that its height is that of a filled one.
        if (height == 0) {
            QMenuBar bar;
            bar.addMenu(QStringLiteral("File"));
            height = bar.sizeHint().height();
        }
        return height;
    }
    case SV_CXICON:
    case SV_CYICON:
    case SV_CXPOINTER:
    case SV_CYPOINTER:
        return 32;
    case SV_CXDBLCLK:
    case SV_CYDBLCLK:
        return QApplication::startDragDistance();
    case SV_DBLCLKTIME:
        return QApplication::doubleClickInterval();
    case SV_CMOUSEBUTTONS:
        return 3;
    default:
        return 0;
    }
}

BOOL WinAlarm(HWND, ULONG) {
    QApplication::beep();
    return TRUE;
}
