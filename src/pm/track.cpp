// Rectangle tracking: a modal loop in which an outline follows the pointer or the arrows.

#include "pm/detail/core.h"
#include "pm/detail/script.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <algorithm>

namespace pm::detail {

namespace {

// The outline: a frameless window the size of the rectangle, shaped to its border.
class Tracker : public QWidget {
public:
    // Tracking is relative to where the pointer is at construction, so build this right before the
    // loop runs.
    Tracker(const TRACKINFO& info, ModalLoop& loop)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::X11BypassWindowManagerHint),
          info_(info), start_(info.rclTrack), rect_(info.rclTrack), loop_(loop) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::StrongFocus);
        // One thickness serves all four sides: the larger of the two given, but at least 2.
        border_ = std::max<LONG>(2, std::max(info.cxBorder, info.cyBorder));
        anchor_ = PointerGlobal();
        Place();
    }

    // In desktop coordinates; WinTrackRect maps it back to the caller's window.
    RECTL Result() const { return rect_; }
    bool Accepted() const { return accepted_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Filling everything is enough, because the mask set by Place() leaves just the border
        // visible.
        p.fillRect(rect(), palette().color(QPalette::Highlight));
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        // The distance is taken from the anchor, not from the previous event, so rounding and
        // limits don't add up. Qt's y grows downwards: a pointer 10 pixels lower gives dy = -10.
        const QPoint d = e->globalPosition().toPoint() - anchor_;
        MoveTo(d.x(), -d.y());
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            // Applies the release position first, as it may differ from the last move seen.
            mouseMoveEvent(e);
            Finish(true);
        }
    }

    void keyPressEvent(QKeyEvent* e) override {
        // A step of 0 or less would leave the arrow keys without effect or reverse them, so 1 is
        // the least.
        const LONG kx = std::max<LONG>(1, info_.cxKeyboard);
        const LONG ky = std::max<LONG>(1, info_.cyKeyboard);
        switch (e->key()) {
        case Qt::Key_Left:
            MoveBy(-kx, 0);
            break;
        case Qt::Key_Right:
            MoveBy(kx, 0);
            break;
        case Qt::Key_Up:
            MoveBy(0, ky);
            break;
        case Qt::Key_Down:
            MoveBy(0, -ky);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Finish(true);
            break;
        case Qt::Key_Escape:
            Finish(false);
            break;
        default:
            break;
        }
    }

private:
    // Adds the step to the offset that MoveTo last stored, so keys carry on from where the pointer
    // left the rectangle.
    void MoveBy(LONG dx, LONG dy) {
        offset_.x += dx;
        offset_.y += dy;
        MoveTo(offset_.x, offset_.y);
    }

    // The pointer moved by (dx, dy) since tracking began (PM directions).
    void MoveTo(LONG dx, LONG dy) {
        if ((info_.fs & TF_GRID) != 0) {
            const LONG gx = std::max<LONG>(1, info_.cxGrid);
            const LONG gy = std::max<LONG>(1, info_.cyGrid);
            // Snaps the distance moved, not the edges themselves. Division truncates towards zero:
            // with a grid of 8, 13 becomes 8, -13 becomes -8 and 7 becomes 0.
            dx = dx / gx * gx;
            dy = dy / gy * gy;
        }
        offset_ = POINTL{dx, dy};
        RECTL r = start_;
        const ULONG fs = info_.fs;
        // TF_MOVE is the four edge bits together, so all must be set; testing for a nonzero result
        // would take a single edge for a move.
        if ((fs & TF_MOVE) == TF_MOVE) {
            r.xLeft += dx;
            r.xRight += dx;
            r.yBottom += dy;
            r.yTop += dy;
        } else {
            if ((fs & TF_LEFT) != 0) {
                r.xLeft += dx;
            }
            if ((fs & TF_RIGHT) != 0) {
                r.xRight += dx;
            }
            if ((fs & TF_BOTTOM) != 0) {
                r.yBottom += dy;
            }
            if ((fs & TF_TOP) != 0) {
                r.yTop += dy;
            }
            Limit(r);
        }
        const RECTL& b = info_.rclBoundary;
        if ((fs & TF_ALLINBOUNDARY) != 0) {
            const LONG w = r.xRight - r.xLeft;
            const LONG h = r.yTop - r.yBottom;
            // Slides the rectangle inside and keeps its size: with a boundary of 0 to 100 and a
            // width of 30, xLeft 90 becomes 70. The inner max keeps the clamp's range valid when
            // the rectangle is wider than the boundary; it then sits at the left edge.
            const LONG x = std::clamp(r.xLeft, b.xLeft, std::max(b.xLeft, b.xRight - w));
            const LONG y = std::clamp(r.yBottom, b.yBottom, std::max(b.yBottom, b.yTop - h));
            r = RECTL{x, y, x + w, y + h};
        } else if ((fs & TF_PARTINBOUNDARY) != 0) {
            const LONG w = r.xRight - r.xLeft;
            const LONG h = r.yTop - r.yBottom;
            // Keeps at least one pixel inside: for 0 to 100 and a width of 30, xLeft may run from
            // -29 to 99.
            const LONG x = std::clamp(r.xLeft, b.xLeft - w + 1, b.xRight - 1);
            const LONG y = std::clamp(r.yBottom, b.yBottom - h + 1, b.yTop - 1);
            r = RECTL{x, y, x + w, y + h};
        }
        rect_ = r;
        Place();
    }

    // Forces the size into its limits by giving way at the tracked edge, while the opposite one
    // stays. Tracking the left edge with xRight 100 and a minimum of 20, an xLeft of 95 goes back
    // to 80. A maximum of 0 or less counts as not given.
    void Limit(RECTL& r) const {
        const LONG minW = std::max<LONG>(1, info_.ptlMinTrackSize.x);
        const LONG minH = std::max<LONG>(1, info_.ptlMinTrackSize.y);
        const LONG maxW = info_.ptlMaxTrackSize.x > 0 ? info_.ptlMaxTrackSize.x : 0x7FFF;
        const LONG maxH = info_.ptlMaxTrackSize.y > 0 ? info_.ptlMaxTrackSize.y : 0x7FFF;
        const LONG w = std::clamp(r.xRight - r.xLeft, minW, maxW);
        const LONG h = std::clamp(r.yTop - r.yBottom, minH, maxH);
        if ((info_.fs & TF_LEFT) != 0) {
            r.xLeft = r.xRight - w;
        } else {
            r.xRight = r.xLeft + w;
        }
        if ((info_.fs & TF_BOTTOM) != 0) {
            r.yBottom = r.yTop - h;
        } else {
            r.yTop = r.yBottom + h;
        }
    }

    void Place() {
        const QRect screen = ScreenRect();
        const LONG w = std::max<LONG>(1, rect_.xRight - rect_.xLeft);
        const LONG h = std::max<LONG>(1, rect_.yTop - rect_.yBottom);
        // Qt wants the top left corner with y pointing down: on a screen 1080 high, yTop 300 lies
        // 780 below the screen's top.
        setGeometry(screen.x() + rect_.xLeft, screen.y() + screen.height() - rect_.yTop, w, h);
        const QRect outer(0, 0, w, h);
        const QRect inner = outer.adjusted(border_, border_, -border_, -border_);
        // A rectangle no thicker than two borders has no inside, such as a width of 4 with a
        // border of 2; it is then shown solid.
        setMask(inner.isValid() ? QRegion(outer).subtracted(QRegion(inner)) : QRegion(outer));
    }

    void Finish(bool accepted) {
        accepted_ = accepted;
        loop_.End();
    }

    TRACKINFO info_;
    // Never changes: each MoveTo starts from it, so a clamped position leaves no trace in the next
    // one.
    RECTL start_;
    RECTL rect_;
    POINTL offset_{0, 0};
    QPoint anchor_;
    LONG border_ = 2;
    bool accepted_ = false;
    // Not owned; the loop must outlive the tracker.
    ModalLoop& loop_;
};

} // namespace

} // namespace pm::detail

using namespace pm::detail;

BOOL WinTrackRect(HWND hwnd, HPS, PTRACKINFO pti) {
    if (pti == nullptr || !DesktopActive() ||
        (hwnd != HWND_DESKTOP && FindWindow(hwnd) == nullptr)) {
        return FALSE;
    }
    // Works on a copy, so the caller's rectangle stays as it was unless tracking is accepted.
    TRACKINFO info = *pti;
    if (hwnd != HWND_DESKTOP) {
        // A RECTL is four LONGs in a row, read here as two points: (xLeft, yBottom) and (xRight,
        // yTop).
        WinMapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINTL*>(&info.rclTrack), 2);
        WinMapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINTL*>(&info.rclBoundary), 2);
    }
    ModalLoop loop(ModalKind::Track);
    Tracker tracker(info, loop);
    tracker.show();
    // Comes after show(), because Qt lets just visible widgets grab the mouse.
    tracker.grabMouse();
    tracker.grabKeyboard();
    QApplication::setOverrideCursor((info.fs & TF_MOVE) == TF_MOVE ? Qt::SizeAllCursor
                                                                   : Qt::CrossCursor);
    ModalStart start;
    start.kind = ModalKind::Track;
    start.loop = &loop;
    // Ends the loop without setting the accepted flag, so a cancel returns FALSE as Escape does.
    start.cancel = [&loop] { loop.End(); };
    loop.Run(ScriptedAnswer(start));
    QApplication::restoreOverrideCursor();
    tracker.releaseKeyboard();
    tracker.releaseMouse();
    tracker.hide();
    if (!tracker.Accepted()) {
        return FALSE;
    }
    RECTL r = tracker.Result();
    // The window may have been destroyed while the loop ran, so its handle is looked up again
    // before mapping.
    if (hwnd != HWND_DESKTOP && FindWindow(hwnd) != nullptr) {
        WinMapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINTL*>(&r), 2);
    }
    pti->rclTrack = r;
    return TRUE;
}
