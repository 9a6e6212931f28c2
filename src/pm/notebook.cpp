// The notebook: Qt's tab bar over a pane drawn as the style draws a tab widget's, the page
// windows placed inside it and the status line under the page.

#include "pm/notebook.h"

#include "pm/detail/control.h"
#include "pm/detail/parts.h"
#include "pm/detail/text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>
#include <algorithm>
#include <string>
#include <vector>

namespace pm::detail {

namespace {

// Implements the notebook control: pages with tabs, one page on top, and its window, status line
// and footer placed in the pane. The page list and the tab bar run in parallel, page i owning tab
// i, so Insert and Remove change both, while messages name pages by id. BookProc receives the
// messages and TurnTo changes the top page. Layout does the placing, and LayoutLater postpones it
// when the top page stays. Notifications run the owner's code, which may delete pages or the
// notebook, so the widget is looked up again from its handle before further work on it.
struct Page {
    ULONG id = 0;
    USHORT attributes = 0;
    std::string tab;
    std::string status;
    HWND window = NULLHANDLE;
    ULONG data = 0;
};

// Qt lays all the tabs out again at each change and asks every tab for its size, which
// measures its text; the sizes are kept here by text and by what else the style is told of
// the tab (its place in the row, whether it is the current one), so that a change costs a
// little per tab instead of a text measurement per tab.
class TabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override { return Size(index, false); }
    QSize minimumTabSizeHint(int index) const override { return Size(index, true); }
    void changeEvent(QEvent* e) override {
        // Sizes measured with the old font or style no longer hold. They go before the base class
        // handles the event, so a layout it starts measures afresh.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            sizes_.clear();
        }
        QTabBar::changeEvent(e);
    }

private:
    // One slot for each combination of the four yes/no bits that Size puts together.
    static constexpr int kVariants = 16;
    // A default QSize is invalid, which marks a slot not measured yet.
    struct Sizes {
        QSize size[kVariants];
    };

    QSize Size(int index, bool minimum) const {
        // No tab has this index, so Qt answers and nothing is kept.
        if (index < 0 || index >= count()) {
            return minimum ? QTabBar::minimumTabSizeHint(index) : QTabBar::tabSizeHint(index);
        }
        // Both settings change the size of every tab but are not part of the key, so a difference
        // from the last seen values empties the cache.
        if (shape() != shape_ || elideMode() != elide_) {
            sizes_.clear();
            shape_ = shape();
            elide_ = elideMode();
        }
        // The first of three tabs, being current and asked for its minimum, gets 1 + 4 + 8 = 13. A
        // lone tab that is not current gets 1 + 2 = 3, as it is both first and last.
        const int variant = (index == 0 ? 1 : 0) | (index == count() - 1 ? 2 : 0) |
                            (index == currentIndex() ? 4 : 0) | (minimum ? 8 : 0);
        const QString text = tabText(index);
        if (const auto found = sizes_.constFind(text);
            found != sizes_.cend() && found->size[variant].isValid()) {
            return found->size[variant];
        }
        // The minimum measures the shortened text through tabSizeHint, which keeps that too.
        const QSize size =
            minimum ? QTabBar::minimumTabSizeHint(index) : QTabBar::tabSizeHint(index);
        // Keeps renamed and removed tabs from growing the cache without end: with 10 tabs it is
        // emptied once it holds more than 104 texts.
        if (sizes_.size() > 4 * count() + 64) {
            sizes_.clear(); // texts of tabs long gone
        }
        // Looks the text up anew instead of using found, because the measuring above may have come
        // back into Size and changed the hash.
        sizes_[text].size[variant] = size;
        return size;
    }

    mutable QHash<QString, Sizes> sizes_;
    mutable Shape shape_ = RoundedNorth;
    mutable Qt::TextElideMode elide_ = Qt::ElideNone;
};

// State of one notebook together with its painting. Layout writes the rectangles and paintEvent
// reads them, so a change that moves something needs a layout, while a change of status text needs
// only a repaint.
class BookBase : public QWidget {
public:
    explicit BookBase(QWidget* parent) : QWidget(parent), tabs(new TabBar(this)) {
        // Page turning by key is done in BookProc's WM_CHAR, so the bar does not take the focus.
        tabs->setFocusPolicy(Qt::NoFocus);
        tabs->setDrawBase(true);
        tabs->setUsesScrollButtons(true);
        tabs->setExpanding(false);
    }

    HWND self = NULLHANDLE;
    HWND footer = NULLHANDLE; // BKM_SETFOOTERWINDOW's
    QTabBar* tabs;
    std::vector<Page> pages;
    // Ids start at 1 and are not given out again after a deletion, which leaves 0 free to mean no
    // page.
    ULONG nextId = 1;
    // Id of the page on top, 0 when there are no pages. Being an id, it stays right when
    // insertions and deletions shift the indexes.
    ULONG top = 0;
    bool syncing = false;   // the program moves the tab bar: no notification
    bool barHidden = false; // hidden while tabs change, until the layout runs
    // True while a layout event is waiting, so that no second one is posted.
    bool layoutPosted = false;
    QRect pane;
    QRect statusRect;
    QRect pageRect;

    // Reads the style at each call, so a changed style takes effect at the next layout. Bottom
    // wins over left and left over right; with none of them the tabs are at the top.
    QTabBar::Shape Shape() const {
        const Window* w = FindWindow(self);
        const ULONG style = w != nullptr ? w->style : 0;
        if ((style & BKS_MAJORTABBOTTOM) != 0) {
            return QTabBar::RoundedSouth;
        }
        if ((style & BKS_MAJORTABLEFT) != 0) {
            return QTabBar::RoundedWest;
        }
        if ((style & BKS_MAJORTABRIGHT) != 0) {
            return QTabBar::RoundedEast;
        }
        return QTabBar::RoundedNorth;
    }

    // Describes the whole widget with the bar where it is now. tabRect counts from the bar's
    // corner, hence the shift by the bar's position. Layout and paintEvent replace the fields that
    // differ for them.
    void FrameOption(QStyleOptionTabWidgetFrame* opt) const {
        opt->initFrom(this);
        opt->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
        opt->shape = tabs->shape();
        opt->tabBarSize = tabs->sizeHint();
        opt->rect = rect();
        opt->tabBarRect = tabs->geometry();
        opt->selectedTabRect = tabs->currentIndex() >= 0
                                   ? tabs->tabRect(tabs->currentIndex()).translated(tabs->pos())
                                   : QRect();
    }

protected:
    bool event(QEvent* e) override;

    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionTabWidgetFrame opt;
        FrameOption(&opt);
        opt.rect = pane;
        p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
        // Layout leaves this rectangle empty unless the top page has BKA_STATUSTEXTON.
        if (!statusRect.isEmpty()) {
            const Page* page = nullptr;
            for (const Page& pg : pages) {
                if (pg.id == top) {
                    page = &pg;
                }
            }
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(statusRect.topLeft(), statusRect.topRight());
            if (page != nullptr) {
                const Window* w = FindWindow(self);
                const ULONG style = w != nullptr ? w->style : 0;
                const Qt::Alignment h = (style & BKS_STATUSTEXTCENTER) != 0  ? Qt::AlignHCenter
                                        : (style & BKS_STATUSTEXTRIGHT) != 0 ? Qt::AlignRight
                                                                             : Qt::AlignLeft;
                const QRect text = statusRect.adjusted(6, 1, -6, 0);
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(text, static_cast<int>(h | Qt::AlignVCenter),
                           fontMetrics().elidedText(ToQt(std::string_view(page->status)),
                                                    Qt::ElideRight, text.width()));
            }
        }
    }
};

using BookWidget = Routed<BookBase>;

// Null once the window is gone or when its widget is no notebook. Code that has notified the owner
// calls this to see whether it may go on.
BookBase* BookOf(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    return w != nullptr ? dynamic_cast<BookBase*>(w->widget) : nullptr;
}

// Searches from the front and gives -1 for an unknown id, which includes 0.
int IndexOf(const BookBase& b, ULONG id) {
    for (std::size_t i = 0; i < b.pages.size(); ++i) {
        if (b.pages[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString TabText(const std::string& text) {
    // Tab texts have no mnemonics: an ampersand is itself.
    return ToQt(std::string_view(text)).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The number is registered with Qt at the first call and then shared by all notebooks.
QEvent::Type LayoutType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Places the tab bar, the pane, the status line and the top page's window; hides the others.
void Layout(BookBase& b) {
    const HWND hwnd = b.self;
    // Ends the hiding begun by LayoutLater before the bar is measured and placed.
    if (b.barHidden) {
        b.barHidden = false;
        b.tabs->show();
    }
    b.tabs->setShape(b.Shape());
    QStyleOptionTabWidgetFrame opt;
    b.FrameOption(&opt);
    QStyle* style = b.style();
    QRect bar = style->subElementRect(QStyle::SE_TabWidgetTabBar, &opt, &b);
    const QSize hint = b.tabs->sizeHint();
    // A bar at the side is limited in height, one at the top or bottom in width. Tabs that want
    // 500 pixels in a notebook 300 wide get a bar of 300, and the scroll buttons reach the rest.
    const bool vertical = b.Shape() == QTabBar::RoundedWest || b.Shape() == QTabBar::RoundedEast;
    if (vertical) {
        bar.setHeight(std::min(bar.height(), b.height()));
    } else {
        bar.setWidth(std::min(hint.width(), b.width()));
    }
    b.tabs->setGeometry(bar);
    // The style derives the pane and the contents from this option, so it must hold the bar's
    // final place first.
    opt.tabBarRect = bar;
    b.pane = style->subElementRect(QStyle::SE_TabWidgetTabPane, &opt, &b);
    QRect contents = style->subElementRect(QStyle::SE_TabWidgetTabContents, &opt, &b);
    const int index = IndexOf(b, b.top);
    const Page* top = index >= 0 ? &b.pages[static_cast<std::size_t>(index)] : nullptr;
    b.statusRect = QRect();
    if (top != nullptr && (top->attributes & BKA_STATUSTEXTON) != 0) {
        // QRect::bottom is the last row inside, hence the + 1. With contents ending at row 199 and
        // a height of 24, the status line takes rows 176 to 199 and the contents then end at 175.
        const int h = b.fontMetrics().height() + 8;
        b.statusRect = QRect(contents.left(), contents.bottom() - h + 1, contents.width(), h);
        contents.setBottom(contents.bottom() - h);
    }
    const LONG height = b.height();
    if (FindWindow(b.footer) != nullptr) {
        SWP own{};
        WinQueryWindowPos(b.footer, &own);
        // The footer keeps its own height, limited to the room left, and gets the full width. The
        // status line was cut off before, so the footer sits above it.
        const int h = std::clamp(static_cast<int>(own.cy), 0, std::max(contents.height(), 0));
        // Window positions count from the bottom and Qt's from the top, so the conversion needs
        // the notebook's height.
        const RECTL r = FromQtRect(
            height, QRect(contents.left(), contents.bottom() - h + 1, contents.width(), h));
        contents.setBottom(contents.bottom() - h);
        WinSetWindowPos(b.footer, HWND_TOP, r.xLeft, r.yBottom, r.xRight - r.xLeft,
                        r.yTop - r.yBottom, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    }
    b.pageRect = contents;
    for (const Page& page : b.pages) {
        // A page may have no window, or one destroyed since it was set.
        if (page.window == NULLHANDLE || FindWindow(page.window) == nullptr) {
            continue;
        }
        if (page.id != b.top) {
            WinShowWindow(page.window, FALSE);
            continue;
        }
        const RECTL r = FromQtRect(height, contents);
        ULONG fl = SWP_MOVE | SWP_SHOW;
        if ((page.attributes & BKA_AUTOPAGESIZE) != 0) {
            fl |= SWP_SIZE;
        }
        WinSetWindowPos(page.window, HWND_TOP, r.xLeft, r.yBottom, r.xRight - r.xLeft,
                        r.yTop - r.yBottom, fl);
        if ((page.attributes & BKA_AUTOPAGESIZE) == 0) {
            // Without automatic sizing the window keeps its size, its top at the page's top.
            SWP swp;
            WinQueryWindowPos(page.window, &swp);
            // The call above put the window's bottom edge at the page's bottom. With the page's
            // top at 300 and a window 120 high, it now moves to 180.
            WinSetWindowPos(page.window, HWND_TOP, r.xLeft, r.yTop - swp.cy, 0, 0, SWP_MOVE);
        }
    }
    // The window calls above can run other window procedures, so the handle is checked before the
    // widget is touched again.
    if (FindWindow(hwnd) != nullptr) {
        b.update();
    }
}

// A tab bar that shows lays all its tabs out again at every change, so that many pages added
// or renamed in a row would cost the square of their number: the changes that leave the top
// page where it is go to a hidden bar, and one layout follows when the loop next runs.
void LayoutLater(BookBase& b) {
    // In a notebook that is not showing, the bar is not visible either, so it is neither hidden
    // nor marked for showing.
    if (b.tabs->isVisible()) {
        b.barHidden = true;
        b.tabs->hide();
    }
    // A hundred renames in a row post one event. Qt drops it if the notebook is deleted first.
    if (!b.layoutPosted) {
        b.layoutPosted = true;
        QCoreApplication::postEvent(&b, new QEvent(LayoutType()));
    }
}

bool BookBase::event(QEvent* e) {
    if (e->type() == LayoutType()) {
        // Cleared before the layout, so that a change made while it runs can post the next one.
        layoutPosted = false;
        Layout(*this);
        return true;
    }
    return QWidget::event(e);
}

void SyncTabs(BookBase& b) {
    // Keeps the currentChanged handler from taking this move for a user's choice. The flag ends up
    // false whatever it was, so Insert and Remove finish their own guarded tab change before they
    // call this.
    b.syncing = true;
    const int index = IndexOf(b, b.top);
    if (index >= 0 && b.tabs->currentIndex() != index) {
        b.tabs->setCurrentIndex(index);
    }
    b.syncing = false;
}

// Turns to the page, asking the owner first. False when the owner refused.
bool TurnTo(HWND hwnd, ULONG id) {
    BookBase* b = BookOf(hwnd);
    if (b == nullptr || IndexOf(*b, id) < 0) {
        return false;
    }
    // Counts as success, and the owner is not told.
    if (id == b->top) {
        return true;
    }
    // The owner gets a pointer to this struct and refuses by setting ulPageIdNew to 0. Another
    // value does not redirect the turn, which goes on to id.
    PAGESELECTNOTIFY psn{hwnd, b->top, id};
    NotifyOwner(hwnd, BKN_PAGESELECTEDPENDING, MPFROMP(&psn));
    b = BookOf(hwnd);
    if (b == nullptr || psn.ulPageIdNew == 0 || IndexOf(*b, id) < 0) {
        // After a click the bar already shows the new tab, so a refusal moves it back to the page
        // still on top.
        if (b != nullptr) {
            SyncTabs(*b);
        }
        return false;
    }
    const ULONG old = b->top;
    b->top = id;
    SyncTabs(*b);
    Layout(*b);
    // Sent last, when the tab bar and the page windows already show the new page. Nothing after it
    // uses b, which the owner may have destroyed.
    PAGESELECTNOTIFY done{hwnd, old, id};
    NotifyOwner(hwnd, BKN_PAGESELECTED, MPFROMP(&done));
    return true;
}

MRESULT Insert(HWND hwnd, BookBase& b, ULONG ref, USHORT attributes, USHORT order) {
    std::size_t at = b.pages.size();
    const int refIndex = IndexOf(b, ref);
    if (order == BKA_FIRST) {
        at = 0;
    } else if (order == BKA_NEXT || order == BKA_PREV) {
        if (refIndex < 0) {
            return MRFROMLONG(0);
        }
        // With the reference page at index 2, BKA_NEXT inserts at 3 and BKA_PREV at 2, pushing the
        // reference page back. An order that is none of the three tested here appends.
        at = static_cast<std::size_t>(refIndex) + (order == BKA_NEXT ? 1 : 0);
    }
    Page page;
    page.id = b.nextId++;
    page.attributes = attributes;
    b.pages.insert(b.pages.begin() + static_cast<std::ptrdiff_t>(at), page);
    // Comes before insertTab so that the bar is already hidden when it changes. The first page
    // comes on top at once and is laid out directly below.
    if (b.pages.size() > 1) {
        LayoutLater(b);
    }
    // Qt makes the first tab of an empty bar current and signals it; without the flag that would
    // be handled as a user's turn.
    b.syncing = true;
    b.tabs->insertTab(static_cast<int>(at), QString());
    b.syncing = false;
    const bool first = b.pages.size() == 1;
    if (first) {
        b.top = page.id;
    }
    SyncTabs(b);
    if (first) {
        Layout(b);
        PAGESELECTNOTIFY done{hwnd, 0, page.id};
        NotifyOwner(hwnd, BKN_PAGESELECTED, MPFROMP(&done));
    }
    // page is a local copy, so the id can be read even if the owner destroyed the notebook during
    // the notification.
    return MRFROMLONG(page.id);
}

void Remove(HWND hwnd, BookBase& b, std::size_t index) {
    // Copied because the erase destroys the entry, while its window, data and id are still needed
    // below.
    const Page page = b.pages[index];
    const bool wasTop = page.id == b.top;
    b.pages.erase(b.pages.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing the top page needs a new page placed straight away, so that case calls Layout
    // further down.
    if (!wasTop) {
        LayoutLater(b);
    }
    // Removing the current tab makes Qt choose another and signal it. The new top page is chosen
    // below, not by Qt.
    b.syncing = true;
    b.tabs->removeTab(static_cast<int>(index));
    b.syncing = false;
    // The window is hidden but not destroyed; its handle goes to the owner in BKN_PAGEDELETED.
    if (FindWindow(page.window) != nullptr) {
        WinShowWindow(page.window, FALSE);
    }
    // Of pages A, B and C, deleting B at index 1 leaves C at 1, which comes on top. Deleting C at
    // index 2 gives min(2, 1) = 1, which is B.
    if (wasTop) {
        // The page after it comes on top, or the one before when it was the last.
        b.top = b.pages.empty() ? 0 : b.pages[std::min(index, b.pages.size() - 1)].id;
    }
    SyncTabs(b);
    if (wasTop) {
        Layout(b);
    }
    // Sent when the list, the bar and the layout already agree without the page. The owner hears
    // of the deletion first and then of the page that came on top.
    DELETENOTIFY dn{hwnd, page.window, page.data};
    NotifyOwner(hwnd, BKN_PAGEDELETED, MPFROMP(&dn));
    if (wasTop && b.top != 0 && BookOf(hwnd) != nullptr) {
        PAGESELECTNOTIFY done{hwnd, page.id, b.top};
        NotifyOwner(hwnd, BKN_PAGESELECTED, MPFROMP(&done));
    }
}

MRESULT Delete(HWND hwnd, ULONG id, USHORT what) {
    BookBase* b = BookOf(hwnd);
    if (what == BKA_ALL) {
        // Works from the end. With A on top of A, B and C, no other page comes up on the way; with
        // C on top, B and then A do, each with its own BKN_PAGESELECTED.
        while (b != nullptr && !b->pages.empty()) {
            Remove(hwnd, *b, b->pages.size() - 1);
            b = BookOf(hwnd);
        }
        return MRFROMLONG(TRUE);
    }
    int index = IndexOf(*b, id);
    if (index < 0) {
        return MRFROMLONG(FALSE);
    }
    Remove(hwnd, *b, static_cast<std::size_t>(index));
    // The next page slides into the same index, so index stays put. For a major page, two minor
    // ones and another major one, deleting the first removes index 0 three times and stops at the
    // second major page.
    if (what == BKA_TAB) {
        // The pages that followed it up to the next major tab went with it.
        for (b = BookOf(hwnd);
             b != nullptr && static_cast<std::size_t>(index) < b->pages.size() &&
             (b->pages[static_cast<std::size_t>(index)].attributes & BKA_MAJOR) == 0;
             b = BookOf(hwnd)) {
            Remove(hwnd, *b, static_cast<std::size_t>(index));
        }
    }
    return MRFROMLONG(TRUE);
}

// 0 means that no page fits, and BOOKERR_INVALID_PARAMETERS an unknown reference page or order. A
// kind of 0 accepts every page, and BKA_TOP ignores the kind.
ULONG QueryId(const BookBase& b, ULONG ref, USHORT order, USHORT kind) {
    const auto fits = [kind](const Page& p) { return kind == 0 || (p.attributes & kind) != 0; };
    const int n = static_cast<int>(b.pages.size());
    switch (order) {
    case BKA_TOP:
        return b.top;
    case BKA_FIRST:
        for (int i = 0; i < n; ++i) {
            if (fits(b.pages[static_cast<std::size_t>(i)])) {
                return b.pages[static_cast<std::size_t>(i)].id;
            }
        }
        return 0;
    case BKA_LAST:
        for (int i = n - 1; i >= 0; --i) {
            if (fits(b.pages[static_cast<std::size_t>(i)])) {
                return b.pages[static_cast<std::size_t>(i)].id;
            }
        }
        return 0;
    case BKA_NEXT:
    case BKA_PREV: {
        const int at = IndexOf(b, ref);
        if (at < 0) {
            return BOOKERR_INVALID_PARAMETERS;
        }
        const int step = order == BKA_NEXT ? 1 : -1;
        // Starts beside the reference page, so that page is never the answer. In the order major,
        // minor, major, asking from the first for the next BKA_MAJOR skips the minor page and
        // gives the third.
        for (int i = at + step; i >= 0 && i < n; i += step) {
            if (fits(b.pages[static_cast<std::size_t>(i)])) {
                return b.pages[static_cast<std::size_t>(i)].id;
            }
        }
        return 0;
    }
    default:
        return BOOKERR_INVALID_PARAMETERS;
    }
}

MRESULT QueryText(const std::string& text, BOOKTEXT* bt) {
    // Without a BOOKTEXT the caller learns the length, not counting a terminator, and can size its
    // buffer from it.
    if (bt == nullptr) {
        return MRFROMLONG(static_cast<ULONG>(text.size()));
    }
    return MRFROMLONG(static_cast<ULONG>(
        CopyOut(std::string_view(text), static_cast<LONG>(bt->textLen), bt->pString)));
}

MRESULT BookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    BookBase* b = BookOf(hwnd);
    Window* w = FindWindow(hwnd);
    if (b == nullptr || w == nullptr) {
        return nullptr;
    }
    Page* page = nullptr;
    // Messages in this range carry a page id in mp1, which is resolved once here. The cases below
    // use page without testing it, so their numbers must lie in the range, and a message added
    // inside it without a page id has to be excepted here.
    if (msg >= BKM_DELETEPAGE && msg <= BKM_QUERYPAGESTYLE && msg != BKM_QUERYPAGEID &&
        msg != BKM_QUERYPAGECOUNT) {
        const int index = IndexOf(*b, LONGFROMMP(mp1));
        // Deleting passes with an unknown id because BKA_ALL needs none; Delete checks the id for
        // the other kinds.
        if (index < 0 && msg != BKM_DELETEPAGE) {
            return MRFROMLONG(FALSE);
        }
        // Points into the vector, so it is valid only until a page is inserted or removed.
        page = index >= 0 ? &b->pages[static_cast<std::size_t>(index)] : nullptr;
    }
    switch (msg) {
    case BKM_INSERTPAGE: {
        const USHORT order = SHORT2FROMMP(mp2);
        return Insert(hwnd, *b, LONGFROMMP(mp1), SHORT1FROMMP(mp2), order == 0 ? BKA_LAST : order);
    }
    case BKM_DELETEPAGE:
        return Delete(hwnd, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
    case BKM_TURNTOPAGE:
        return MRFROMLONG(TurnTo(hwnd, page->id) ? TRUE : FALSE);
    case BKM_QUERYPAGEID:
        return MRFROMLONG(QueryId(*b, LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
    case BKM_QUERYPAGECOUNT:
        return MRFROMLONG(static_cast<ULONG>(b->pages.size()));
    case BKM_SETPAGEWINDOWHWND: {
        const HWND window = HWNDFROMMP(mp2);
        if (window != NULLHANDLE && FindWindow(window) == nullptr) {
            return MRFROMLONG(FALSE);
        }
        // A window that is replaced is hidden and stays a child of the notebook.
        if (FindWindow(page->window) != nullptr && page->window != window) {
            WinShowWindow(page->window, FALSE);
        }
        page->window = window;
        if (window != NULLHANDLE && page->id != b->top) {
            // Hidden before it comes in: a page that is not on top never shows, so its
            // controls need not make what showing takes.
            WinShowWindow(window, FALSE);
        }
        if (window != NULLHANDLE && WinQueryWindow(window, QW_PARENT) != hwnd) {
            WinSetParent(window, hwnd, FALSE);
        }
        // Other pages are placed when they are turned to.
        if (page->id == b->top) {
            Layout(*b);
        }
        return MRFROMLONG(TRUE);
    }
    case BKM_QUERYPAGEWINDOWHWND:
        // The handle of a window destroyed since it was set is reported as NULLHANDLE.
        return MRFROMLONG(FindWindow(page->window) != nullptr ? page->window : NULLHANDLE);
    case BKM_SETTABTEXT: {
        const auto* text = static_cast<PCSZ>(PVOIDFROMMP(mp2));
        page->tab = text != nullptr ? text : "";
        // Called before the text changes, so that the bar is hidden by then and does not lay out
        // its tabs for each rename.
        LayoutLater(*b);
        b->tabs->setTabText(IndexOf(*b, page->id), TabText(page->tab));
        return MRFROMLONG(TRUE);
    }
    case BKM_QUERYTABTEXT:
        return QueryText(page->tab, static_cast<BOOKTEXT*>(PVOIDFROMMP(mp2)));
    case BKM_SETSTATUSLINETEXT: {
        const auto* text = static_cast<PCSZ>(PVOIDFROMMP(mp2));
        page->status = text != nullptr ? text : "";
        // The height of the status line comes from the font, not from the text, so a repaint is
        // enough.
        b->update();
        return MRFROMLONG(TRUE);
    }
    case BKM_QUERYSTATUSLINETEXT:
        return QueryText(page->status, static_cast<BOOKTEXT*>(PVOIDFROMMP(mp2)));
    case BKM_SETPAGEDATA:
        page->data = LONGFROMMP(mp2);
        return MRFROMLONG(TRUE);
    case BKM_QUERYPAGEDATA:
        return MRFROMLONG(page->data);
    case BKM_QUERYPAGESTYLE:
        return MRFROMSHORT(page->attributes);
    case BKM_SETFOOTERWINDOW: {
        const HWND window = HWNDFROMMP(mp1);
        if (window != NULLHANDLE && FindWindow(window) == nullptr) {
            return MRFROMLONG(FALSE);
        }
        if (b->footer != window && FindWindow(b->footer) != nullptr) {
            WinShowWindow(b->footer, FALSE);
        }
        b->footer = window;
        if (window != NULLHANDLE && WinQueryWindow(window, QW_PARENT) != hwnd) {
            WinSetParent(window, hwnd, FALSE);
        }
        // The footer takes its height from the page's room, so setting or removing one moves the
        // page too.
        Layout(*b);
        return MRFROMLONG(TRUE);
    }
    case WM_SIZE:
        Layout(*b);
        return nullptr;
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        // Acts on the key going down, with Ctrl or Alt held. At the first or last page there is
        // nowhere to turn, but the key still counts as used.
        if ((fs & KC_VIRTUALKEY) != 0 && (fs & KC_KEYUP) == 0 && (fs & (KC_CTRL | KC_ALT)) != 0 &&
            (vk == VK_PAGEUP || vk == VK_PAGEDOWN)) {
            const ULONG next = QueryId(*b, b->top, vk == VK_PAGEDOWN ? BKA_NEXT : BKA_PREV, 0);
            if (next != 0 && next != BOOKERR_INVALID_PARAMETERS) {
                TurnTo(hwnd, next);
            }
            return MRFROMLONG(TRUE);
        }
        return ControlChar(hwnd, mp1, mp2);
    }
    case WM_PRESPARAMCHANGED: {
        // The default handling comes first so that the layout measures with the new parameter in
        // force.
        const MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
        if (BookBase* again = BookOf(hwnd)) {
            Layout(*again);
        }
        return r;
    }
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        return DefaultWindowParams(*w, msg, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    default:
        return ControlDefault(hwnd, msg, mp1, mp2);
    }
}

WindowLink* MakeNotebook(Window& w, QWidget* parent, const CREATESTRUCT&) {
    auto* b = new BookWidget(parent);
    b->self = w.hwnd;
    b->setFocusPolicy(Qt::ClickFocus);
    const HWND hwnd = w.hwnd;
    // By the time this signal comes, the bar has already moved, so TurnTo either follows it or
    // sets it back. Changes made by the program are filtered out by syncing, and the index is
    // checked against the page list.
    QObject::connect(b->tabs, &QTabBar::currentChanged, b, [hwnd](int index) {
        BookBase* book = BookOf(hwnd);
        if (book == nullptr || book->syncing || index < 0 ||
            static_cast<std::size_t>(index) >= book->pages.size()) {
            return;
        }
        RouteScope scope;
        Guarded([&] { TurnTo(hwnd, book->pages[static_cast<std::size_t>(index)].id); });
    });
    return b;
}

} // namespace

// Gives the tab's rectangle in the notebook's window coordinates, counted from the bottom. Fails
// when the page is unknown or its tab is out of sight.
bool NotebookTabRect(HWND hwnd, ULONG pageId, RECTL* rect) {
    BookBase* b = BookOf(hwnd);
    const int index = b != nullptr ? IndexOf(*b, pageId) : -1;
    if (index < 0) {
        return false;
    }
    // A postponed layout is carried out now, since the tab's place is needed at once. The event
    // already posted still comes and lays out once more.
    if (b->barHidden) {
        Layout(*b);
    }
    const QRect r = b->tabs->tabRect(index).translated(b->tabs->pos());
    // A tab scrolled away has its centre outside the notebook, while one cut off by less than half
    // still counts as visible.
    if (r.isEmpty() || !b->rect().contains(r.center())) {
        return false;
    }
    *rect = FromQtRect(b->height(), r);
    return true;
}

void RegisterNotebookClass() {
    RegisterBuiltinClass(WC_NOTEBOOK, BookProc, CS_SIZEREDRAW, 4, MakeNotebook);
}

} // namespace pm::detail
