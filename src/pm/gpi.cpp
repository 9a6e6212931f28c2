// Presentation spaces and drawing with QPainter, in PM's coordinates (y up).

#include "pm/detail/paint.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <vector>

namespace pm::detail {

namespace {

// Keeps the presentation spaces behind HPS handles and draws through them with QPainter, turning
// PM's upward y into Qt's downward y. A space gets its painter in one of three ways: on the widget
// while that window is being painted, on the window's overlay image at other times, or borrowed
// from a caller. RoutePaint records the window on a stack, sends the paint messages, ends leftover
// paint spaces and finally draws the overlay on top, so drawing done outside a paint survives
// repaints. The drawing calls look their handle up with FindPresSpace and fail when it has no
// active painter. Colours are stored as given and resolved when something is drawn, so a change of
// colour mode also affects colours set earlier.
HandleTable<PresSpace, kPresSpaceHandle> g_spaces;

// The window being painted now, and the painter its procedures draw with.
struct PaintEntry {
    // Kept as a handle rather than a pointer, because the window may be destroyed while it is
    // being painted.
    HWND hwnd;
    QRect rect;
    // The painter open on the widget, or null when none is. Later spaces for the same paint share
    // it, since Qt allows one active painter on a widget at a time.
    QPainter* active = nullptr;
};
// A stack, because a paint can cause another window to be painted before it ends. The last entry
// is the innermost paint.
std::vector<PaintEntry> g_painting;

// PM's row 0 is the lowest one: in a space 100 high, y 0 becomes Qt row 99 and y 99 becomes row 0.
QPoint Pt(const PresSpace& ps, const POINTL& p) {
    return QPoint(p.x, ps.height - 1 - p.y);
}

QRect Rect(const PresSpace& ps, const RECTL& r) {
    return ToQtRect(ps.height, r);
}

// Sets the colours and font a space starts with. The widget's palette comes first and the window's
// own presentation parameters override it; without a window the application's palette and font are
// used.
void Defaults(PresSpace& ps, const Window* w) {
    const QPalette pal = w != nullptr ? w->widget->palette() : QApplication::palette();
    ps.defaultFore = pal.color(QPalette::WindowText);
    ps.defaultBack = pal.color(QPalette::Window);
    if (w != nullptr) {
        if (auto bg = WindowParamColor(w->hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX)) {
            ps.defaultBack = *bg;
        }
        if (auto fg = WindowParamColor(w->hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX)) {
            ps.defaultFore = *fg;
        }
        ps.font = w->widget->font();
    } else {
        ps.font = QApplication::font();
    }
}

// Registers a space and hands its ownership to the table. The font must already be set by
// Defaults, since it is copied to the painter here. A shared painter is reset as well, so it takes
// the new space's font.
HPS MakeSpace(std::unique_ptr<PresSpace> ps) {
    if (ps->painter != nullptr) {
        ps->painter->setFont(ps->font);
        ps->painter->setRenderHint(QPainter::Antialiasing, false);
    }
    return g_spaces.Add(std::move(ps));
}

// Looks at the innermost paint alone, so a window whose paint was interrupted by another one does
// not count as being painted and gets an overlay space.
PaintEntry* PaintingOf(HWND hwnd) {
    return !g_painting.empty() && g_painting.back().hwnd == hwnd ? &g_painting.back() : nullptr;
}

// A space for the window: on the widget while it is being painted, else on its layer.
HPS SpaceFor(HWND hwnd, bool paint) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return NULLHANDLE;
    }
    auto ps = std::make_unique<PresSpace>();
    ps->hwnd = hwnd;
    ps->paint = paint;
    Defaults(*ps, w);
    ps->height = w->widget->height();
    if (PaintEntry* entry = PaintingOf(hwnd)) {
        if (entry->active != nullptr) {
            // Another space already opened a painter for this paint. This one uses it without
            // owning it, so ending this space leaves the painter running.
            ps->painter = entry->active;
        } else {
            ps->ownPainter = std::make_unique<QPainter>(w->widget);
            ps->painter = ps->ownPainter.get();
            entry->active = ps->painter;
        }
        return MakeSpace(std::move(ps));
    }
    // A widget of size zero still gets a one pixel image, because a painter cannot be opened on an
    // empty one.
    const QSize size = w->widget->size().expandedTo(QSize(1, 1));
    // The image stays with the window between calls, so drawings add up. A change of size replaces
    // it with a transparent one and drops what was drawn before.
    if (!w->overlay || w->overlay->size() != size) {
        w->overlay = std::make_unique<QImage>(size, QImage::Format_ARGB32_Premultiplied);
        w->overlay->fill(Qt::transparent);
    }
    ps->overlay = true;
    ps->ownPainter = std::make_unique<QPainter>(w->overlay.get());
    ps->painter = ps->ownPainter.get();
    return MakeSpace(std::move(ps));
}

// Takes the space out of the table first, so the handle is dead from then on and a second call
// returns FALSE. The space is destroyed when this function returns.
BOOL EndSpace(HPS hps) {
    std::unique_ptr<PresSpace> ps = g_spaces.Remove(hps);
    if (!ps) {
        return FALSE;
    }
    if (ps->ownPainter) {
        if (PaintEntry* entry = PaintingOf(ps->hwnd); entry && entry->active == ps->painter) {
            // The painter is about to go, so the paint entry must forget it; the next space for
            // the same paint then opens a new one.
            entry->active = nullptr;
        }
        ps->ownPainter->end();
        if (ps->overlay) {
            if (Window* w = FindWindow(ps->hwnd)) {
                // Overlay drawing goes to an image, not to the screen. The update schedules a
                // paint, and RoutePaint shows the image there.
                w->widget->update();
            }
        }
    }
    return TRUE;
}

// Averages each channel with integer division: 255 and 128 give 191. The result is opaque.
QColor Blend(const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

} // namespace

// Finds a space that can be drawn on. A handle whose painter has stopped gives null, so callers
// need one check for both cases.
PresSpace* FindPresSpace(HPS hps) {
    PresSpace* ps = g_spaces.Find(hps);
    return ps != nullptr && ps->painter != nullptr && ps->painter->isActive() ? ps : nullptr;
}

// Wraps a painter that belongs to the caller. Because ownPainter stays empty, ReleasePresSpace
// drops the space without ending that painter, which must outlive the space. The height is needed
// to turn y around.
HPS BorrowPresSpace(HWND hwnd, QPainter* painter, LONG height) {
    auto ps = std::make_unique<PresSpace>();
    ps->hwnd = hwnd;
    Defaults(*ps, FindWindow(hwnd));
    ps->painter = painter;
    ps->height = height;
    return MakeSpace(std::move(ps));
}

void ReleasePresSpace(HPS hps) {
    EndSpace(hps);
}

void ReleaseSpacesOf(HWND hwnd) {
    for (HPS h : g_spaces.Handles()) {
        PresSpace* ps = g_spaces.Find(h);
        if (ps != nullptr && ps->hwnd == hwnd) {
            ps->hwnd = NULLHANDLE; // nothing to update any more
            EndSpace(h);
        }
    }
}

// Ends the spaces before forgetting the paints, because EndSpace still looks at the paint stack.
void ReleaseGraphicsSpaces() {
    for (HPS h : g_spaces.Handles()) {
        EndSpace(h);
    }
    g_painting.clear();
}

// Maps a colour index to a fixed colour. Values at or below SYSCLR_WINDOWSTATICTEXT are passed to
// SystemColor, and other unknown values become black. CLR_BACKGROUND is white here, as no space is
// known; ResolveColor replaces it with the space's own background.
QColor IndexColor(LONG index) {
    switch (index) {
    case CLR_WHITE:
    case CLR_TRUE:
        return QColor(255, 255, 255);
    case CLR_BLACK:
    case CLR_FALSE:
    case CLR_NEUTRAL:
        return QColor(0, 0, 0);
    case CLR_BACKGROUND:
        return QColor(255, 255, 255);
    case CLR_BLUE:
        return QColor(0, 0, 255);
    case CLR_RED:
        return QColor(255, 0, 0);
    case CLR_PINK:
        return QColor(255, 0, 255);
    case CLR_GREEN:
        return QColor(0, 255, 0);
    case CLR_CYAN:
        return QColor(0, 255, 255);
    case CLR_YELLOW:
        return QColor(255, 255, 0);
    case CLR_DARKGRAY:
        return QColor(128, 128, 128);
    case CLR_DARKBLUE:
        return QColor(0, 0, 128);
    case CLR_DARKRED:
        return QColor(128, 0, 0);
    case CLR_DARKPINK:
        return QColor(128, 0, 128);
    case CLR_DARKGREEN:
        return QColor(0, 128, 0);
    case CLR_DARKCYAN:
        return QColor(0, 128, 128);
    case CLR_BROWN:
        return QColor(128, 128, 0);
    case CLR_PALEGRAY:
        return QColor(204, 204, 204);
    default:
        if (index <= SYSCLR_WINDOWSTATICTEXT) {
            return SystemColor(index);
        }
        return QColor(0, 0, 0);
    }
}

// Takes the colours from the application's current palette at each call, so a change of theme
// takes effect at the next drawing. Several system colours share one palette role, and unknown
// values give the window background.
QColor SystemColor(LONG sysclr) {
    const QPalette pal = QApplication::palette();
    switch (sysclr) {
    case SYSCLR_WINDOW:
    case SYSCLR_FIELDBACKGROUND:
    case SYSCLR_ENTRYFIELD:
        return pal.color(QPalette::Base);
    case SYSCLR_WINDOWTEXT:
    case SYSCLR_OUTPUTTEXT:
        return pal.color(QPalette::Text);
    case SYSCLR_WINDOWSTATICTEXT:
    case SYSCLR_MENUTEXT:
    case SYSCLR_ICONTEXT:
        return pal.color(QPalette::WindowText);
    case SYSCLR_DIALOGBACKGROUND:
    case SYSCLR_MENU:
    case SYSCLR_BACKGROUND:
    case SYSCLR_APPWORKSPACE:
    case SYSCLR_PAGEBACKGROUND:
    case SYSCLR_SCROLLBAR:
        return pal.color(QPalette::Window);
    case SYSCLR_BUTTONMIDDLE:
        return pal.color(QPalette::Button);
    case SYSCLR_BUTTONLIGHT:
        return pal.color(QPalette::Light);
    case SYSCLR_BUTTONDARK:
        return pal.color(QPalette::Dark);
    case SYSCLR_SHADOW:
    case SYSCLR_WINDOWFRAME:
        return pal.color(QPalette::Shadow);
    case SYSCLR_HILITEBACKGROUND:
    case SYSCLR_ACTIVETITLE:
    case SYSCLR_MENUHILITEBGND:
    case SYSCLR_BUTTONDEFAULT:
        return pal.color(QPalette::Highlight);
    case SYSCLR_HILITEFOREGROUND:
    case SYSCLR_TITLETEXT:
    case SYSCLR_MENUHILITE:
        return pal.color(QPalette::HighlightedText);
    case SYSCLR_INACTIVETITLE:
    case SYSCLR_INACTIVEBORDER:
        return pal.color(QPalette::Inactive, QPalette::Highlight);
    case SYSCLR_ACTIVEBORDER:
        return pal.color(QPalette::Mid);
    case SYSCLR_HELPBACKGROUND:
        return pal.color(QPalette::ToolTipBase);
    case SYSCLR_HELPTEXT:
        return pal.color(QPalette::ToolTipText);
    case SYSCLR_MENUDISABLEDTEXT:
    case SYSCLR_SHADOWTEXT:
        return pal.color(QPalette::Disabled, QPalette::WindowText);
    default:
        return pal.color(QPalette::Window);
    }
}

// Turns a stored colour value into a real one for this space. The order matters: the default and
// the system colours are tested before the RGB mode, so they keep their meaning in both modes.
QColor ResolveColor(const PresSpace& ps, LONG value, bool background) {
    if (value == CLR_DEFAULT) {
        return background ? ps.defaultBack : ps.defaultFore;
    }
    if (value <= SYSCLR_WINDOWSTATICTEXT && value >= SYSCLR_PAGEBACKGROUND) {
        return SystemColor(value);
    }
    if (ps.rgb) {
        // In RGB mode a value from zero up is the colour itself, so 0x0000FF is pure blue.
        // Negative values cannot be RGB and are still read as an index.
        if (value >= 0) {
            return QColor::fromRgb(static_cast<QRgb>(value) | 0xFF000000u);
        }
        return IndexColor(value);
    }
    if (value == CLR_BACKGROUND) {
        return ps.defaultBack;
    }
    return IndexColor(value);
}

// A presentation parameter holds either a system colour, which is negative, or RGB in its low 24
// bits; the bits above them are dropped.
QColor ParamColor(LONG value) {
    if (value < 0) {
        return SystemColor(value);
    }
    return QColor::fromRgb(static_cast<QRgb>(value & 0xFFFFFF) | 0xFF000000u);
}

// Reads a name such as "10.Courier.Bold": size, face, then any number of attributes. Whatever is
// absent or unknown keeps the application font's setting, so null returns that font unchanged and
// a face in neither list below changes no family.
QFont FontFromNameSize(const char* nameSize) {
    QFont font = QApplication::font();
    if (nameSize == nullptr) {
        return font;
    }
    const QString text = QString::fromLatin1(nameSize);
    const QStringList parts = text.split(QLatin1Char('.'));
    bool ok = false;
    const int points = parts.value(0).toInt(&ok);
    // A size that is not a number or lies outside 1 to 199 is ignored, which covers an empty
    // string too, as value(0) then yields empty text.
    if (ok && points > 0 && points < 200) {
        font.setPointSize(points);
    }
    const QString face = parts.value(1).trimmed();
    static const char* const kFixed[] = {"Courier",           "Courier New", "System VIO",
                                         "System Monospaced", "Monospaced",  "Mono"};
    static const char* const kSerif[] = {"Tms Rmn", "Times New Roman", "Times", "Roman"};
    for (const char* f : kFixed) {
        if (face.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) {
            font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        }
    }
    for (const char* f : kSerif) {
        if (face.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) {
            font.setFamily(QStringLiteral("Serif"));
        }
    }
    for (int i = 2; i < parts.size(); ++i) {
        const QString attr = parts[i].trimmed();
        if (attr.compare(QLatin1String("Bold"), Qt::CaseInsensitive) == 0) {
            font.setBold(true);
        } else if (attr.compare(QLatin1String("Italic"), Qt::CaseInsensitive) == 0) {
            font.setItalic(true);
        } else if (attr.compare(QLatin1String("Underscore"), Qt::CaseInsensitive) == 0) {
            font.setUnderline(true);
        }
    }
    return font;
}

// Runs one widget paint as PM messages. While the entry is on the stack, spaces for this window
// draw straight on the widget.
void RoutePaint(Window& w, QPaintEvent* e, bool* baseCalled) {
    const HWND hwnd = w.hwnd;
    g_painting.push_back(PaintEntry{hwnd, e->rect()});
    const Window* parent = FindWindow(w.parent);
    // Background erasing concerns a client of a class that is not built in, sitting directly in a
    // frame. It comes before WM_PAINT so that the procedure draws over the cleared area.
    if (!w.cls->builtin && w.id == FID_CLIENT && parent != nullptr &&
        std::strcmp(parent->cls->name.c_str(), WC_FRAME) == 0) {
        // The frame asks its client whether it should erase the client's background.
        HPS hps = SpaceFor(hwnd, true);
        RECTL rcl = FromQtRect(w.widget->height(), e->rect());
        // A non-null answer asks for the fill here; null means the client has dealt with its
        // background itself.
        if (WinSendMsg(hwnd, WM_ERASEBACKGROUND, MPFROMLONG(hps), MPFROMP(&rcl)) != nullptr) {
            WinFillRect(hps, &rcl, SYSCLR_WINDOW);
        }
        EndSpace(hps);
    }
    // The erase message may have destroyed the window, after which w must not be touched.
    if (FindWindow(hwnd) != nullptr) {
        SendWithEvent(w, WM_PAINT, MPVOID, MPVOID, e, false, baseCalled);
    }
    // Spaces a procedure forgot to end end with the paint.
    for (HPS h : g_spaces.Handles()) {
        PresSpace* ps = g_spaces.Find(h);
        if (ps != nullptr && ps->hwnd == hwnd && ps->paint && !ps->overlay) {
            EndSpace(h);
        }
    }
    g_painting.pop_back();
    // The window is looked up once more, since its paint procedure may have destroyed it. The
    // overlay goes on last, so it lies over what the procedure painted, and it needs the widget
    // free of other painters.
    Window* again = FindWindow(hwnd);
    if (again != nullptr && again->overlay) {
        QPainter p(again->widget);
        p.drawImage(0, 0, *again->overlay);
    }
}

// Asks for either of two parameters and uses the id that was found to tell how to read the number,
// as an index or as RGB. An answer of any size other than a LONG counts as no colour set.
std::optional<QColor> WindowParamColor(HWND hwnd, ULONG rgbId, ULONG indexId) {
    LONG value = 0;
    ULONG found = 0;
    if (WinQueryPresParam(hwnd, rgbId, indexId, &found, sizeof value, &value, 0) != sizeof value) {
        return std::nullopt;
    }
    return found == indexId ? IndexColor(value) : ParamColor(value);
}

} // namespace pm::detail

using namespace pm::detail;

// Reuses the caller's space if it is still usable and makes a new one otherwise. The rectangle
// receives the area to repaint, or the whole window when it is called outside a paint.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return NULLHANDLE;
    }
    HPS result = hps != NULLHANDLE && FindPresSpace(hps) != nullptr ? hps : SpaceFor(hwnd, true);
    if (prclPaint != nullptr) {
        if (PaintEntry* entry = PaintingOf(hwnd)) {
            *prclPaint = FromQtRect(w->widget->height(), entry->rect);
        } else {
            *prclPaint = RECTL{0, 0, w->widget->width(), w->widget->height()};
        }
    }
    return result;
}

// Ends a space made by WinBeginPaint. Other spaces are left alive and reported as success, so one
// from WinGetPS that was passed to WinBeginPaint stays with its owner until WinReleasePS.
BOOL WinEndPaint(HPS hps) {
    PresSpace* ps = g_spaces.Find(hps);
    if (ps == nullptr || !ps->paint) {
        return ps != nullptr ? TRUE : FALSE;
    }
    return EndSpace(hps);
}

// Outside a paint this draws on the overlay; during the window's own paint it shares the widget's
// painter.
HPS WinGetPS(HWND hwnd) {
    return SpaceFor(hwnd, false);
}

BOOL WinReleasePS(HPS hps) {
    return EndSpace(hps);
}

LONG WinQuerySysColor(HWND, LONG clr, LONG) {
    // Values within the system range are looked up as such and the rest as an index. The answer is
    // 0xRRGGBB, with the alpha byte removed.
    const QColor c = clr < 0 && clr >= SYSCLR_PAGEBACKGROUND ? SystemColor(clr) : IndexColor(clr);
    return static_cast<LONG>(c.rgb() & 0xFFFFFF);
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr) {
        return FALSE;
    }
    ps->color = lColor;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    PresSpace* ps = FindPresSpace(hps);
    return ps != nullptr ? ps->color : CLR_ERROR;
}

BOOL GpiSetBackColor(HPS hps, LONG lColor) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr) {
        return FALSE;
    }
    ps->backColor = lColor;
    return TRUE;
}

LONG GpiQueryBackColor(HPS hps) {
    PresSpace* ps = FindPresSpace(hps);
    return ps != nullptr ? ps->backColor : CLR_ERROR;
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG, LONG lFormat, LONG, LONG, const LONG*) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr) {
        return FALSE;
    }
    // The format is the one argument used: it switches the space between RGB values and indexes.
    // No table entries are stored.
    ps->rgb = lFormat == static_cast<LONG>(LCOLF_RGB);
    return TRUE;
}

BOOL GpiMove(HPS hps, const POINTL* pptl) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pptl == nullptr) {
        return FALSE;
    }
    ps->position = *pptl;
    return TRUE;
}

BOOL GpiSetCurrentPosition(HPS hps, const POINTL* pptl) {
    return GpiMove(hps, pptl);
}

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL pptl) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pptl == nullptr) {
        return FALSE;
    }
    *pptl = ps->position;
    return TRUE;
}

// Draws from the current position to the given point and moves the position there, so successive
// calls form a connected line.
LONG GpiLine(HPS hps, const POINTL* pptl) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pptl == nullptr) {
        return 0;
    }
    QPen pen(ResolveColor(*ps, ps->color, false));
    // Width 0 is Qt's cosmetic pen, which stays one pixel wide.
    pen.setWidth(0);
    pen.setStyle(ps->lineStyle);
    ps->painter->setPen(pen);
    const QPoint a = Pt(*ps, ps->position);
    const QPoint b = Pt(*ps, *pptl);
    ps->painter->drawLine(a, b);
    ps->painter->drawPoint(b); // both end points belong to the line
    ps->position = *pptl;
    return 1;
}

// The box spans the current position and the given point, which may be any two opposite corners
// because the rectangle is normalized. Unlike GpiLine, it leaves the position where it was.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptl, LONG, LONG) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pptl == nullptr) {
        return 0;
    }
    const QPoint a = Pt(*ps, ps->position);
    const QPoint b = Pt(*ps, *pptl);
    const QRect r = QRect(a, b).normalized();
    const QColor c = ResolveColor(*ps, ps->color, false);
    if ((lControl & DRO_FILL) != 0) {
        ps->painter->fillRect(r, c);
    }
    if ((lControl & DRO_OUTLINE) != 0) {
        QPen pen(c);
        pen.setWidth(0);
        ps->painter->setPen(pen);
        ps->painter->setBrush(Qt::NoBrush);
        // The outline would extend one pixel past the filled area on the right and bottom without
        // this adjustment.
        ps->painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    return 1;
}

BOOL GpiSetPel(HPS hps, const POINTL* pptl) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pptl == nullptr) {
        return FALSE;
    }
    ps->painter->setPen(ResolveColor(*ps, ps->color, false));
    ps->painter->drawPoint(Pt(*ps, *pptl));
    return TRUE;
}

LONG GpiQueryPel(HPS hps, const POINTL* pptl) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pptl == nullptr) {
        return CLR_ERROR;
    }
    // Pixels can be read back from an image, which is what overlay spaces draw on. A space that
    // draws on a widget has no image and gives CLR_ERROR.
    auto* image = dynamic_cast<QImage*>(ps->painter->device());
    if (image == nullptr) {
        return CLR_ERROR;
    }
    const QPoint p = Pt(*ps, *pptl);
    if (!image->rect().contains(p)) {
        return CLR_ERROR;
    }
    // The alpha is dropped, so an overlay pixel that nothing was drawn on reads as 0, the same as
    // black.
    return static_cast<LONG>(image->pixel(p) & 0xFFFFFF);
}

BOOL GpiErase(HPS hps) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr) {
        return FALSE;
    }
    ps->painter->fillRect(ps->painter->viewport(), ps->defaultBack);
    return TRUE;
}

BOOL GpiSetLineType(HPS hps, LONG lLineType) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr) {
        return FALSE;
    }
    switch (lLineType) {
    case LINETYPE_DOT:
        ps->lineStyle = Qt::DotLine;
        break;
    case LINETYPE_SHORTDASH:
        ps->lineStyle = Qt::DashLine;
        break;
    default:
        ps->lineStyle = Qt::SolidLine;
        break;
    }
    return TRUE;
}

namespace {

// A negative count means that the text ends at its null byte. Any other count is taken as the
// exact number of bytes, so the text must be at least that long.
QString Text(LONG count, PCSZ text) {
    if (text == nullptr) {
        return QString();
    }
    const std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    return ToQt(std::string_view(text, n));
}

} // namespace

BOOL GpiCharStringAt(HPS hps, const POINTL* pptl, LONG lCount, PCSZ pchString) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pptl == nullptr) {
        return FALSE;
    }
    ps->position = *pptl;
    return GpiCharString(hps, lCount, pchString);
}

BOOL GpiCharString(HPS hps, LONG lCount, PCSZ pchString) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pchString == nullptr) {
        return FALSE;
    }
    const QString text = Text(lCount, pchString);
    ps->painter->setFont(ps->font);
    ps->painter->setPen(ResolveColor(*ps, ps->color, false));
    // The position is the left end of the baseline, not a corner of the text.
    ps->painter->drawText(Pt(*ps, ps->position), text);
    // Moving on by the width of the text lets the next call continue on the same line.
    ps->position.x += QFontMetrics(ps->font).horizontalAdvance(text);
    return TRUE;
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCSZ pchString, LONG lCount2, PPOINTL aptlPoints) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || aptlPoints == nullptr || lCount2 < 0) {
        return FALSE;
    }
    const QFontMetrics fm(ps->font);
    const LONG width = fm.horizontalAdvance(Text(lCount1, pchString));
    // The points are relative to the start of the baseline: the left top and bottom, the right top
    // and bottom, then where the next text starts. With ascent 12, descent 3 and width 40 that is
    // (0, 12), (0, -3), (40, 12), (40, -3) and (40, 0). A smaller lCount2 gets the first of these.
    const POINTL box[TXTBOX_COUNT] = {{0, fm.ascent()},
                                      {0, -fm.descent()},
                                      {width, fm.ascent()},
                                      {width, -fm.descent()},
                                      {width, 0}};
    for (LONG i = 0; i < std::min<LONG>(lCount2, TXTBOX_COUNT); ++i) {
        aptlPoints[i] = box[i];
    }
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || pfmMetrics == nullptr || lMetricsLength <= 0) {
        return FALSE;
    }
    // Starts zeroed, so fields not set below read as 0 and the names stay null-terminated although
    // strncpy copies at most FACESIZE - 1 bytes.
    FONTMETRICS fm{};
    const QFontMetrics q(ps->font);
    const QByteArray family = ps->font.family().toUtf8();
    std::strncpy(fm.szFamilyname, family.constData(), FACESIZE - 1);
    std::strncpy(fm.szFacename, family.constData(), FACESIZE - 1);
    fm.lEmHeight = q.height();
    fm.lXHeight = q.xHeight();
    fm.lMaxAscender = q.ascent();
    fm.lMaxDescender = q.descent();
    fm.lLowerCaseAscent = q.xHeight();
    fm.lLowerCaseDescent = q.descent();
    fm.lInternalLeading = 0;
    fm.lExternalLeading = q.leading();
    fm.lAveCharWidth = q.averageCharWidth();
    fm.lMaxCharInc = q.maxWidth();
    fm.lEmInc = q.horizontalAdvance(QLatin1Char('M'));
    fm.lMaxBaselineExt = q.ascent() + q.descent();
    // Given in tenths of a point, so 10 points is 100. A font sized in pixels has a point size of
    // -1 in Qt, which becomes 0.
    fm.sNominalPointSize = static_cast<SHORT>(std::max(ps->font.pointSize(), 0) * 10);
    // The length is the caller's buffer size: a shorter structure gets the leading fields and
    // nothing is written past it.
    std::memcpy(pfmMetrics, &fm,
                std::min<std::size_t>(sizeof fm, static_cast<std::size_t>(lMetricsLength)));
    return TRUE;
}

// Draws or measures text in a rectangle and returns the number of bytes used, or 0 for a bad
// argument. The whole text is handled in one piece.
LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack,
                 ULONG flCmd) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || lpchText == nullptr || prcl == nullptr) {
        return 0;
    }
    const LONG bytes = cchText < 0 ? static_cast<LONG>(std::strlen(lpchText)) : cchText;
    QString text = ToQt(std::string_view(lpchText, static_cast<std::size_t>(bytes)));
    int flags = 0;
    // When several alignment flags are given, centring wins over right and bottom; with none the
    // text starts at the top left.
    flags |= (flCmd & DT_CENTER) != 0  ? Qt::AlignHCenter
             : (flCmd & DT_RIGHT) != 0 ? Qt::AlignRight
                                       : Qt::AlignLeft;
    flags |= (flCmd & DT_VCENTER) != 0  ? Qt::AlignVCenter
             : (flCmd & DT_BOTTOM) != 0 ? Qt::AlignBottom
                                        : Qt::AlignTop;
    if ((flCmd & DT_WORDBREAK) != 0) {
        flags |= Qt::TextWordWrap;
    }
    if ((flCmd & DT_MNEMONIC) != 0) {
        text = MnemonicToQt(text);
        flags |= Qt::TextShowMnemonic;
    }
    QFont font = ps->font;
    // The flags can add underlining or striking out but not remove it from a font that has it
    // already. A copy of the font is changed, so the space keeps its own.
    font.setUnderline((flCmd & DT_UNDERSCORE) != 0 || font.underline());
    font.setStrikeOut((flCmd & DT_STRIKEOUT) != 0 || font.strikeOut());
    const QRect rect = Rect(*ps, *prcl);
    // Measures without drawing: the caller's rectangle is replaced by the bounds of the text. The
    // font is already final here, but colours are not needed.
    if ((flCmd & DT_QUERYEXTENT) != 0) {
        const QRect bound = QFontMetrics(font).boundingRect(rect, flags, text);
        *prcl = FromQtRect(ps->height, bound);
        return bytes;
    }
    const bool attrs = (flCmd & DT_TEXTATTRS) != 0;
    QColor fore = ResolveColor(*ps, attrs ? ps->color : clrFore, false);
    const QColor back = ResolveColor(*ps, attrs ? ps->backColor : clrBack, true);
    if ((flCmd & DT_HALFTONE) != 0) {
        // Halftone text is drawn in the colour midway between the foreground and the background.
        fore = Blend(fore, back);
    }
    if ((flCmd & DT_ERASERECT) != 0) {
        ps->painter->fillRect(rect, back);
    }
    ps->painter->setFont(font);
    ps->painter->setPen(fore);
    ps->painter->drawText(rect, flags, text);
    return bytes;
}

BOOL WinFillRect(HPS hps, const RECTL* prcl, LONG lColor) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || prcl == nullptr) {
        return FALSE;
    }
    // CLR_DEFAULT means the background colour in a fill, whereas lines and text take it as the
    // foreground.
    ps->painter->fillRect(Rect(*ps, *prcl), ResolveColor(*ps, lColor, true));
    return TRUE;
}

BOOL WinDrawBorder(HPS hps, const RECTL* prcl, LONG cx, LONG cy, LONG clrFore, LONG clrBack,
                   ULONG flCmd) {
    PresSpace* ps = FindPresSpace(hps);
    if (ps == nullptr || prcl == nullptr || cx < 0 || cy < 0) {
        return FALSE;
    }
    const QRect r = Rect(*ps, *prcl);
    QColor topLeft = ResolveColor(*ps, clrFore, false);
    QColor bottomRight = topLeft;
    // Raised and depressed borders ignore the given colours and use the system's light and dark;
    // raised wins if both flags are set.
    if ((flCmd & DB_RAISED) != 0) {
        topLeft = SystemColor(SYSCLR_BUTTONLIGHT);
        bottomRight = SystemColor(SYSCLR_BUTTONDARK);
    } else if ((flCmd & DB_DEPRESSED) != 0) {
        topLeft = SystemColor(SYSCLR_BUTTONDARK);
        bottomRight = SystemColor(SYSCLR_BUTTONLIGHT);
    }
    (void)clrBack;
    ps->painter->fillRect(QRect(r.left(), r.top(), r.width(), cy), topLeft);
    ps->painter->fillRect(QRect(r.left(), r.top(), cx, r.height()), topLeft);
    // A QRect's bottom is its last row, hence the + 1: with bottom 9 and cy 2 the strip covers
    // rows 8 and 9. Drawn after the top and left, the bottom and right strips own the corners they
    // share.
    ps->painter->fillRect(QRect(r.left(), r.bottom() - cy + 1, r.width(), cy), bottomRight);
    ps->painter->fillRect(QRect(r.right() - cx + 1, r.top(), cx, r.height()), bottomRight);
    return TRUE;
}

BOOL WinDrawBitmap(HPS hpsDst, HBITMAP hbm, const RECTL* pwrcSrc, const POINTL* pptlDst,
                   LONG clrFore, LONG clrBack, ULONG fl) {
    PresSpace* ps = FindPresSpace(hpsDst);
    BitmapObject* bm = FindBitmap(hbm);
    if (ps == nullptr || bm == nullptr || pptlDst == nullptr) {
        return FALSE;
    }
    (void)clrFore;
    (void)clrBack;
    const QPixmap& pix = bm->pixmap;
    QRect source = pix.rect();
    if (pwrcSrc != nullptr) {
        // The source is in PM coordinates of the bitmap, measured from its bottom, and is cut to
        // the part that exists.
        source = ToQtRect(pix.height(), *pwrcSrc).intersected(pix.rect());
    }
    QRect target;
    if ((fl & DBM_STRETCH) != 0) {
        // With DBM_STRETCH the destination pointer is read as a whole RECTL, so the caller must
        // pass the address of one, not of a lone point.
        target = Rect(*ps, *reinterpret_cast<const RECTL*>(pptlDst));
    } else {
        // The point is the bottom left corner of the image. In a space 100 high, y 10 and a source
        // height of 20 give top row 70, so the image fills rows 70 to 89.
        target = QRect(pptlDst->x, ps->height - pptlDst->y - source.height(), source.width(),
                       source.height());
    }
    // Saved and restored so that the halved opacity does not carry over into later drawing with
    // the same painter.
    ps->painter->save();
    if ((fl & DBM_HALFTONE) != 0) {
        ps->painter->setOpacity(0.5);
    }
    if ((fl & DBM_INVERT) != 0) {
        QImage image = pix.copy(source).toImage();
        image.invertPixels();
        ps->painter->drawImage(target, image);
    } else {
        ps->painter->drawPixmap(target, pix, source);
    }
    ps->painter->restore();
    return TRUE;
}

// Draws the icon as a square with (x, y) at its bottom left corner. DP_MINI halves the system icon
// size, and DP_HALFTONED uses Qt's disabled look.
BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER hptr, ULONG fs) {
    PresSpace* ps = FindPresSpace(hps);
    PointerObject* p = FindPointer(hptr);
    if (ps == nullptr || p == nullptr) {
        return FALSE;
    }
    const LONG size = (fs & DP_MINI) != 0 ? WinQuerySysValue(HWND_DESKTOP, SV_CXICON) / 2
                                          : WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
    const QIcon::Mode mode = (fs & DP_HALFTONED) != 0 ? QIcon::Disabled : QIcon::Normal;
    const QPixmap pix = p->icon.pixmap(QSize(size, size), mode);
    ps->painter->drawPixmap(QRect(x, ps->height - y - size, size, size), pix);
    return TRUE;
}
