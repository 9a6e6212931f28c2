#pragma once

// Presentation spaces, colours, fonts, bitmaps and pointers.

#include "pm/detail/core.h"
#include "pm/gpi.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <memory>
#include <optional>
#include <string>

namespace pm::detail {

struct PresSpace {
    HWND hwnd = NULLHANDLE;
    QPainter* painter = nullptr;
    std::unique_ptr<QPainter> ownPainter; // the painter this space made, ended on release
    LONG height = 0;                      // of the surface: y turns at it
    bool rgb = false;
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    POINTL position{0, 0};
    Qt::PenStyle lineStyle = Qt::SolidLine;
    QFont font;
    QColor defaultFore;
    QColor defaultBack;
    bool overlay = false; // draws on the window's layer outside painting
    bool paint = false;   // made by WinBeginPaint
};

PresSpace* FindPresSpace(HPS hps);
// A space drawing with a painter someone else owns (an item delegate's); release with
// ReleasePresSpace.
HPS BorrowPresSpace(HWND hwnd, QPainter* painter, LONG height);
void ReleasePresSpace(HPS hps);
// Ends the window's spaces: what they draw on goes with the window.
void ReleaseSpacesOf(HWND hwnd);

QColor IndexColor(LONG index);
QColor SystemColor(LONG sysclr);
// A colour value of the space (an index, or RGB in RGB mode; system colours either way).
QColor ResolveColor(const PresSpace& ps, LONG value, bool background);
// A 4-byte colour presentation parameter: RGB, or a negative system colour.
QColor ParamColor(LONG value);

// "9.WarpSans" and the like: the desktop's user-interface font at that size.
QFont FontFromNameSize(const char* nameSize);
// The window's colour presentation parameter (looked up through its parents), if any.
std::optional<QColor> WindowParamColor(HWND hwnd, ULONG rgbId, ULONG indexId);

struct PointerObject {
    QIcon icon;
    QSize size;                           // natural size of the picture
    std::optional<Qt::CursorShape> shape; // a system pointer
    bool system = false;                  // belongs to the system: never destroyed
    int refs = 1;
    std::string key; // cache key ("res:40", "file:/x.ico")
};

struct BitmapObject {
    QPixmap pixmap;
};

HPOINTER AddPointer(std::unique_ptr<PointerObject> pointer);
PointerObject* FindPointer(HPOINTER hptr);
HBITMAP AddBitmap(const QPixmap& pixmap);
BitmapObject* FindBitmap(HBITMAP hbm);
// A picture file or Qt resource (SVG, PNG, ICO...), at its own size or the size given.
QPixmap LoadPicture(const std::string& path, QSize size = QSize());
QIcon LoadIcon(const std::string& path, QSize* naturalSize);
// The picture of a registered bitmap resource at its own size, or null.
QPixmap BitmapResource(ULONG id);
QCursor CursorOf(const PointerObject& pointer);

// Routes a paint event of the window through its procedures.
void RoutePaint(Window& w, QPaintEvent* e, bool* baseCalled);

} // namespace pm::detail
