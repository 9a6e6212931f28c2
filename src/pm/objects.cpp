// Pointers (icons and mouse pointers), bitmaps, pictures and the icons of files.

#include "os/files.h"
#include "pm/detail/input.h"
#include "pm/detail/os2icon.h"
#include "pm/detail/paint.h"
#include "pm/detail/registry.h"
#include "pm/detail/script.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainterPath>
#include <QStyle>
#include <QSvgRenderer>
#include <algorithm>
#include <map>

namespace pm::detail {

namespace {

// Keeps pointers and bitmaps in two handle tables and turns resource files, file icons and the
// desktop style's own images into entries there. Pointers loaded by resource id or file name are
// shared through a cache and counted: a repeated load gives the same handle and one more
// reference, and Release drops the object with the last one. System pointers are built on first
// request and stay until ReleaseGraphics empties everything. Bitmaps are neither shared nor
// counted, so a delete takes effect at once. The API functions at the end check DesktopActive
// before they build anything from Qt's style, fonts or images.
HandleTable<PointerObject, kPointerHandle> g_pointers;
HandleTable<BitmapObject, kBitmapHandle> g_bitmaps;
// An entry holds no reference of its own: it goes when the last holder releases the pointer.
std::map<std::string, HPOINTER> g_pointerCache; // shared pointers and file icons
// WinQuerySysPointer hands these handles out without looking them up in g_pointers, so an entry
// must not outlive its object. Release refuses system pointers, and ReleaseGraphics clears both
// together.
std::map<LONG, HPOINTER> g_systemPointers;
HPOINTER g_currentPointer = NULLHANDLE;

// Judges by the name alone, ignoring case, so "A.SVG" counts. The length test must come first: for
// a shorter name size() - 4 would wrap round and substr would throw.
bool IsSvg(const std::string& path) {
    return path.size() >= 4 && QString::fromStdString(path.substr(path.size() - 4))
                                       .compare(".svg", Qt::CaseInsensitive) == 0;
}

QPixmap RenderSvg(const QString& path, QSize size) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        return QPixmap();
    }
    // With no usable size asked for, the drawing's own default size serves. If that is empty too,
    // the result is a null pixmap, which callers take as failure.
    if (!size.isValid() || size.isEmpty()) {
        size = renderer.defaultSize();
    }
    if (size.isEmpty()) {
        return QPixmap();
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    p.end();
    return QPixmap::fromImage(image);
}

// Counts a reference for the caller on a hit, so every hit needs its own release. An entry whose
// pointer is gone from the table is dropped and reported as a miss, which makes the caller load
// afresh.
HPOINTER Cached(const std::string& key) {
    auto it = g_pointerCache.find(key);
    if (it == g_pointerCache.end()) {
        return NULLHANDLE;
    }
    PointerObject* p = g_pointers.Find(it->second);
    if (p == nullptr) {
        g_pointerCache.erase(it);
        return NULLHANDLE;
    }
    ++p->refs;
    return it->second;
}

HPOINTER Share(const std::string& key, std::unique_ptr<PointerObject> pointer) {
    // The object carries its own key so that Release can find and erase the cache entry. A private
    // pointer never comes through here and keeps its key empty.
    pointer->key = key;
    const HPOINTER h = AddPointer(std::move(pointer));
    if (h != NULLHANDLE) {
        g_pointerCache[key] = h;
    }
    return h;
}

// Gives FALSE for an unknown handle and for a system pointer, which stays usable by everyone else.
// While other references remain it only counts down and still gives TRUE.
BOOL Release(HPOINTER hptr) {
    PointerObject* p = g_pointers.Find(hptr);
    if (p == nullptr || p->system) {
        return FALSE;
    }
    if (--p->refs > 0) {
        return TRUE;
    }
    // The cache entry goes before the object does; the key is read from the object, so it could
    // not be found after Remove.
    if (!p->key.empty()) {
        g_pointerCache.erase(p->key);
    }
    if (g_currentPointer == hptr) {
        g_currentPointer = NULLHANDLE;
    }
    g_pointers.Remove(hptr);
    return TRUE;
}

QIcon StandardIcon(QStyle::StandardPixmap sp) {
    return QApplication::style()->standardIcon(sp);
}

// As tall as the desktop font rises above its baseline, so that a check mark fits a line of text.
QPixmap MenuCheck() {
    const int size = std::max(9, QFontMetrics(QApplication::font()).ascent());
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The tick is laid out on a 16 by 16 grid and scaled to the real size: at an ascent of 12 the
    // factor is 0.75, so the 2.2 wide pen draws 1.65 pixels and the corner at (6.5, 11.5) lands
    // near (4.9, 8.6).
    p.scale(size / 16.0, size / 16.0);
    QPen pen(QApplication::palette().color(QPalette::Text), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath tick;
    tick.moveTo(3.5, 8.5);
    tick.lineTo(6.5, 11.5);
    tick.lineTo(12.5, 4.5);
    p.drawPath(tick);
    p.end();
    return QPixmap::fromImage(image);
}

// The widget whose cursor is to change: the capturing window's first, then the one that
// MouseMoveTarget names, and last whatever lies under the pointer. The result is null when no
// widget of the application is there.
QWidget* PointerTarget() {
    if (Window* c = FindWindow(g.capture)) {
        return c->widget;
    }
    if (Window* m = FindWindow(MouseMoveTarget())) {
        return m->widget;
    }
    return QApplication::widgetAt(PointerGlobal());
}

} // namespace

// A position held by the script hook wins over the real mouse, so code that needs the pointer's
// place should ask here and not QCursor.
QPoint PointerGlobal() {
    if (const ScriptHook* hook = InstalledScriptHook()) {
        if (const std::optional<QPoint> held = hook->Pointer()) {
            return *held;
        }
    }
    return QCursor::pos();
}

HPOINTER AddPointer(std::unique_ptr<PointerObject> pointer) {
    return g_pointers.Add(std::move(pointer));
}

PointerObject* FindPointer(HPOINTER hptr) {
    return g_pointers.Find(hptr);
}

// A null pixmap gives NULLHANDLE, so callers can pass on the result of a failed load unchecked.
// Each success makes a new handle for GpiDeleteBitmap to remove.
HBITMAP AddBitmap(const QPixmap& pixmap) {
    if (pixmap.isNull()) {
        return NULLHANDLE;
    }
    auto b = std::make_unique<BitmapObject>();
    b->pixmap = pixmap;
    return g_bitmaps.Add(std::move(b));
}

BitmapObject* FindBitmap(HBITMAP hbm) {
    return g_bitmaps.Find(hbm);
}

// An SVG is drawn directly at the wanted size and stays sharp. Other pictures are read first and
// then stretched to exactly that size, without keeping their proportions. An invalid or empty size
// keeps the natural one.
QPixmap LoadPicture(const std::string& path, QSize size) {
    const QString name = QString::fromStdString(path);
    if (IsSvg(path)) {
        return RenderSvg(name, size);
    }
    QImageReader reader(name);
    QImage image = reader.read();
    if (image.isNull()) {
        return QPixmap();
    }
    if (size.isValid() && !size.isEmpty() && image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(image);
}

// Gives a null icon when the file can't be read. In the two early failures naturalSize is left
// untouched, so callers should test the icon before using the size.
QIcon LoadIcon(const std::string& path, QSize* naturalSize) {
    QIcon icon;
    const QString name = QString::fromStdString(path);
    QSize natural;
    if (IsSvg(path)) {
        const QPixmap base = RenderSvg(name, QSize());
        if (base.isNull()) {
            return QIcon();
        }
        natural = base.size();
        icon.addPixmap(base);
        // Further sizes are drawn from the vector rather than scaled from the base. The height
        // follows the proportions in whole numbers: a 48 by 24 drawing at s = 16 gives 16 * 24 /
        // 48 = 8, so 16 by 8. The width is above zero here, as an empty size would have made base
        // null.
        for (int s : {16, 24, 32, 48, 64}) {
            if (s != natural.width()) {
                icon.addPixmap(RenderSvg(name, QSize(s, s * natural.height() / natural.width())));
            }
        }
    } else {
        QImageReader reader(name);
        if (!reader.canRead()) {
            return QIcon();
        }
        // Every image of an icon file (an .ico holds several sizes).
        for (;;) {
            const QImage image = reader.read();
            if (image.isNull()) {
                break;
            }
            icon.addPixmap(QPixmap::fromImage(image));
            // The widest image sets the natural size; of several equally wide ones the first
            // counts.
            if (image.width() > natural.width()) {
                natural = image.size();
            }
            if (!reader.jumpToNextImage()) {
                break;
            }
        }
    }
    if (naturalSize != nullptr) {
        *naturalSize = natural;
    }
    return icon;
}

QPixmap BitmapResource(ULONG id) {
    const auto path = BitmapPath(NULLHANDLE, id);
    return path ? LoadPicture(*path) : QPixmap();
}

QCursor CursorOf(const PointerObject& p) {
    // A fixed shape takes precedence over the icon; without one the icon is rendered as a square
    // of the system's pointer width.
    if (p.shape) {
        return QCursor(*p.shape);
    }
    const int size = WinQuerySysValue(HWND_DESKTOP, SV_CXPOINTER);
    return QCursor(p.icon.pixmap(QSize(size, size)));
}

void ReleaseGraphicsSpaces();

// Removes every pointer and bitmap, whatever its reference count and system pointers included. The
// caches must be cleared with the tables, or WinQuerySysPointer would go on giving out dead
// handles.
void ReleaseGraphics() {
    ReleaseGraphicsSpaces();
    for (HPOINTER h : g_pointers.Handles()) {
        g_pointers.Remove(h);
    }
    for (HBITMAP h : g_bitmaps.Handles()) {
        g_bitmaps.Remove(h);
    }
    g_pointerCache.clear();
    g_systemPointers.clear();
    g_currentPointer = NULLHANDLE;
}

} // namespace pm::detail

using namespace pm::detail;

// Builds each system pointer once and gives the same handle from then on; the window and the copy
// flag are ignored. An unknown iptr gives NULLHANDLE and is not remembered.
HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL) {
    if (!DesktopActive()) {
        return NULLHANDLE;
    }
    if (auto it = g_systemPointers.find(iptr); it != g_systemPointers.end()) {
        return it->second;
    }
    auto p = std::make_unique<PointerObject>();
    // Makes Release refuse this pointer, so a caller's WinDestroyPointer can't take it from the
    // others.
    p->system = true;
    p->size = QSize(32, 32);
    switch (iptr) {
    case SPTR_ARROW:
        p->shape = Qt::ArrowCursor;
        break;
    case SPTR_TEXT:
        p->shape = Qt::IBeamCursor;
        break;
    case SPTR_WAIT:
        p->shape = Qt::WaitCursor;
        break;
    case SPTR_SIZE:
    case SPTR_MOVE:
        p->shape = Qt::SizeAllCursor;
        break;
    case SPTR_SIZENWSE:
        p->shape = Qt::SizeFDiagCursor;
        break;
    case SPTR_SIZENESW:
        p->shape = Qt::SizeBDiagCursor;
        break;
    case SPTR_SIZEWE:
        p->shape = Qt::SizeHorCursor;
        break;
    case SPTR_SIZENS:
        p->shape = Qt::SizeVerCursor;
        break;
    case SPTR_ILLEGAL:
        p->shape = Qt::ForbiddenCursor;
        break;
    case SPTR_APPICON:
        // The window icon is taken as it is at the first request; a later change doesn't show
        // until ReleaseGraphics has cleared the cached pointer.
        p->icon = QApplication::windowIcon().isNull() ? StandardIcon(QStyle::SP_DesktopIcon)
                                                      : QApplication::windowIcon();
        break;
    case SPTR_ICONINFORMATION:
        p->icon = StandardIcon(QStyle::SP_MessageBoxInformation);
        break;
    case SPTR_ICONQUESTION:
        p->icon = StandardIcon(QStyle::SP_MessageBoxQuestion);
        break;
    case SPTR_ICONERROR:
        p->icon = StandardIcon(QStyle::SP_MessageBoxCritical);
        break;
    case SPTR_ICONWARNING:
        p->icon = StandardIcon(QStyle::SP_MessageBoxWarning);
        break;
    case SPTR_FILE:
        p->icon = StandardIcon(QStyle::SP_FileIcon);
        break;
    case SPTR_FOLDER:
        p->icon = StandardIcon(QStyle::SP_DirIcon);
        break;
    case SPTR_MULTFILE:
        p->icon = StandardIcon(QStyle::SP_FileDialogListView);
        break;
    case SPTR_PROGRAM:
        p->icon = StandardIcon(QStyle::SP_ComputerIcon);
        break;
    default:
        return NULLHANDLE;
    }
    const HPOINTER h = AddPointer(std::move(p));
    g_systemPointers[iptr] = h;
    return h;
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
    PointerObject* p = FindPointer(hptr);
    if (p == nullptr) {
        return FALSE;
    }
    // Remembered even when no widget is found below, so WinQueryPointer reports it all the same.
    g_currentPointer = hptr;
    if (QWidget* target = PointerTarget()) {
        target->setCursor(CursorOf(*p));
        if (Window* w = WindowOfWidget(target)) {
            w->pointer = hptr;
        }
    }
    return TRUE;
}

// Falls back to the arrow when no pointer was set or the last one no longer exists.
HPOINTER WinQueryPointer(HWND) {
    if (FindPointer(g_currentPointer) != nullptr) {
        return g_currentPointer;
    }
    return WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
}

// Qt counts y downwards from the top, these coordinates upwards from the bottom row, relative to
// the screen's corner. On a screen 1080 high at (0, 0), Qt's y = 0 becomes 1079 and y = 1079
// becomes 0.
BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    if (pptl == nullptr || !DesktopActive()) {
        return FALSE;
    }
    const QRect screen = ScreenRect();
    const QPoint p = PointerGlobal();
    *pptl = POINTL{p.x() - screen.x(), screen.height() - 1 - (p.y() - screen.y())};
    return TRUE;
}

BOOL WinSetPointerPos(HWND, LONG x, LONG y) {
    if (!DesktopActive()) {
        return FALSE;
    }
    const QRect screen = ScreenRect();
    const QPoint p(screen.x() + x, screen.y() + screen.height() - 1 - y);
    // PointerGlobal prefers the position the hook holds, so the hook must hear of the move too;
    // moving the real cursor alone could leave later queries with the old place.
    if (ScriptHook* hook = InstalledScriptHook()) {
        hook->PointerMoved(p);
    }
    QCursor::setPos(p);
    return TRUE;
}

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idres) {
    if (!DesktopActive()) {
        return NULLHANDLE;
    }
    // Module and id together form the key, for instance "res:0:100", so equal ids in different
    // modules stay apart. The "res:" prefix keeps them clear of the file icons in the same cache.
    const std::string key = "res:" + std::to_string(hmod) + ":" + std::to_string(idres);
    if (HPOINTER h = Cached(key)) {
        return h;
    }
    const auto path = PointerPath(hmod, idres);
    if (!path) {
        return NULLHANDLE;
    }
    auto p = std::make_unique<PointerObject>();
    p->icon = LoadIcon(*path, &p->size);
    if (p->icon.isNull()) {
        return NULLHANDLE;
    }
    return Share(key, std::move(p));
}

BOOL WinDestroyPointer(HPOINTER hptr) {
    return Release(hptr);
}

// Tries the file's own icon first, then the desktop's icon for that kind of file, then a plain
// file or folder icon. A name that doesn't exist gives NULLHANDLE.
HPOINTER WinLoadFileIcon(PCSZ pszFileName, BOOL fPrivate) {
    if (!DesktopActive() || pszFileName == nullptr || *pszFileName == '\0') {
        return NULLHANDLE;
    }
    const std::string name = pszFileName;
    if (!FileExists(name) && !DirectoryExists(name)) {
        return NULLHANDLE;
    }
    // The expanded name is the key, so different spellings that expand alike share one pointer.
    // While it is shared, a change to the file goes unnoticed, as a hit doesn't read it again.
    const std::string full = ExpandFileName(name);
    const std::string key = "file:" + full;
    if (!fPrivate) {
        if (HPOINTER h = Cached(key)) {
            return h;
        }
    }
    auto p = std::make_unique<PointerObject>();
    const QString qname = QString::fromStdString(full);
    if (FileExists(full)) {
        QFile file(qname);
        QByteArray head;
        if (file.open(QIODevice::ReadOnly)) {
            // Peeking leaves the read position at the start, so readAll below still gets the whole
            // file, these two bytes included.
            head = file.peek(2);
        }
        // Files of 4 MiB (1 << 22 bytes) or more are not read whole into memory here; they go to
        // the image reader's test instead.
        if (LooksLikeOs2Icon(head) && file.size() < (1 << 22)) {
            for (const QImage& image : ReadOs2Icon(file.readAll())) {
                p->icon.addPixmap(QPixmap::fromImage(image));
                // Grows width and height separately to the largest seen: 16 by 16 followed by 32
                // by 32 gives 32 by 32.
                p->size = p->size.expandedTo(image.size());
            }
        } else {
            QImageReader reader(qname);
            // Of the formats the reader knows, just "ico" counts as the file's own icon. An
            // ordinary picture such as a PNG leaves the icon null and gets the desktop's icon
            // below.
            if (reader.canRead() && reader.format() == "ico") {
                p->icon = LoadIcon(full, &p->size);
            }
        }
    }
    if (p->icon.isNull()) {
        // Not an icon file: the desktop's icon for that kind of file.
        QFileIconProvider provider;
        p->icon = provider.icon(QFileInfo(qname));
        if (p->icon.isNull()) {
            p->icon =
                StandardIcon(DirectoryExists(full) ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        }
        p->size = QSize(32, 32);
    }
    // A private icon skips the cache both when looking up and when storing, so the caller has an
    // object of its own.
    if (fPrivate) {
        return AddPointer(std::move(p));
    }
    return Share(key, std::move(p));
}

BOOL WinFreeFileIcon(HPOINTER hptr) {
    return Release(hptr);
}

HBITMAP GpiLoadBitmap(HPS, HMODULE hmod, ULONG id, LONG cx, LONG cy) {
    if (!DesktopActive()) {
        return NULLHANDLE;
    }
    const auto path = BitmapPath(hmod, id);
    if (!path) {
        return NULLHANDLE;
    }
    // Both measures must be positive to count: 32 by 0 loads the bitmap at its natural size.
    const QSize size = cx > 0 && cy > 0 ? QSize(cx, cy) : QSize();
    return AddBitmap(LoadPicture(*path, size));
}

BOOL GpiDeleteBitmap(HBITMAP hbm) {
    return g_bitmaps.Remove(hbm) ? TRUE : FALSE;
}

BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData) {
    BitmapObject* b = FindBitmap(hbm);
    if (b == nullptr || pbmpData == nullptr) {
        return FALSE;
    }
    // The size field is filled in, not read, so the caller must supply room for a full
    // BITMAPINFOHEADER2. Planes and bit count are fixed at 1 and 32, whatever the source picture
    // had.
    pbmpData->cbFix = sizeof(BITMAPINFOHEADER2);
    pbmpData->cx = static_cast<ULONG>(b->pixmap.width());
    pbmpData->cy = static_cast<ULONG>(b->pixmap.height());
    pbmpData->cPlanes = 1;
    pbmpData->cBitCount = 32;
    return TRUE;
}

// Unlike WinQuerySysPointer, this makes a new bitmap at each call, which the caller should remove
// with GpiDeleteBitmap.
HBITMAP WinGetSysBitmap(HWND, ULONG ibm) {
    if (!DesktopActive()) {
        return NULLHANDLE;
    }
    switch (ibm) {
    case SBMP_MENUCHECK:
        return AddBitmap(MenuCheck());
    case SBMP_CHECKBOXES:
        return AddBitmap(StandardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    // An unknown id gives a transparent 16 by 16 bitmap rather than NULLHANDLE, so drawing it
    // shows nothing and the caller sees no failure.
    default: {
        QPixmap empty(16, 16);
        empty.fill(Qt::transparent);
        return AddBitmap(empty);
    }
    }
}
