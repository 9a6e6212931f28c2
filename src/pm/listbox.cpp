// The list box: rows of text, drawn by the list or by its owner (LS_OWNERDRAW).

#include "pm/detail/control.h"
#include "pm/detail/paint.h"
#include "pm/detail/text.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

namespace pm::detail {

namespace {

// Item data slot for the handle set by LM_SETITEMHANDLE; the paint code passes it to the owner as
// hItem.
constexpr int kHandleRole = Qt::UserRole + 1;

// The state that the window procedure and the delegate share. ListProc finds the widget by casting
// to this type, so the routed widget must keep deriving from it.
class ListBase : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Set by MakeListBox right after construction; row measuring and painting look the window up
    // through it.
    HWND self = NULLHANDLE;
    // Above 0 it is the height in pixels; -1 means there is no owner height and Qt's own applies.
    int rowHeight = 0; // 0: not asked yet
};

using ListWidget = RoutedScrollArea<ListBase>;

// The owner's row height, asked for once.
int RowHeight(ListBase* list) {
    // The answer is stored even when it is "none", as -1, so that later size hints don't send
    // WM_MEASUREITEM again.
    if (list->rowHeight == 0) {
        const Window* w = FindWindow(list->self);
        int height = -1;
        if (w != nullptr && w->owner != NULLHANDLE && (w->style & LS_OWNERDRAW) != 0) {
            RouteScope scope;
            height = SHORT1FROMMR(WinSendMsg(
                w->owner, WM_MEASUREITEM, MPFROMSHORT(static_cast<USHORT>(w->id)), MPFROMSHORT(0)));
        }
        list->rowHeight = height > 0 ? height : -1;
    }
    return list->rowHeight;
}

// Lets the owner draw and measure rows, falling back to Qt's drawing. The list is also its QObject
// parent and so deletes it.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(ListBase* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const Window* w = FindWindow(list_->self);
        if (w == nullptr || (w->style & LS_OWNERDRAW) == 0 || w->owner == NULLHANDLE) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // PM counts y upwards from the bottom and Qt downwards from the top, so the space and the
        // rectangle must be converted with the same height.
        const LONG height = list_->viewport()->height();
        OWNERITEM item{};
        item.hwnd = list_->self;
        // The owner draws through the same painter, so its state is saved here and restored before
        // anything else is drawn with it.
        painter->save();
        item.hps = BorrowPresSpace(list_->self, painter, height);
        item.rclItem = FromQtRect(height, option.rect);
        item.idItem = index.row();
        // A row whose handle was never set gives 0.
        item.hItem = static_cast<ULONG_PTR>(index.data(kHandleRole).toULongLong());
        // The two states start out different for a selected row and equal for an unselected one.
        // An owner that draws the highlight itself makes them equal, which suppresses the overlay
        // below.
        item.fsState = (option.state & QStyle::State_Selected) != 0 ? TRUE : FALSE;
        item.fsStateOld = FALSE;
        MRESULT drawn;
        {
            // The item lives on the stack, so the owner may use its address only during this call;
            // its changes to the states are read back afterwards.
            RouteScope scope;
            drawn = WinSendMsg(w->owner, WM_DRAWITEM, MPFROMSHORT(static_cast<USHORT>(w->id)),
                               MPFROMP(&item));
        }
        ReleasePresSpace(item.hps);
        painter->restore();
        // A null result means that the owner did not draw the row.
        if (drawn == nullptr) {
            QStyledItemDelegate::paint(painter, option, index);
        } else if (item.fsState != item.fsStateOld) {
            // The owner left the highlight to the list.
            QColor c = option.palette.color(QPalette::Highlight);
            // Partly transparent (110 of 255), so the owner's drawing shows through the highlight.
            c.setAlpha(110);
            painter->fillRect(option.rect, c);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is replaced; the width stays Qt's. RowHeight may send a message to the
        // owner from here, in the middle of a layout.
        const int h = RowHeight(list_);
        if (h > 0) {
            size.setHeight(h);
        }
        return size;
    }

private:
    ListBase* list_;
};

// Sign-extends the low 16 bits, so that 0xFFFF becomes -1 and negative LIT_ codes compare
// correctly. A row number above 32767 would turn negative too.
LONG Index(MPARAM mp) {
    return static_cast<SHORT>(SHORT1FROMMP(mp));
}

// Answers the list messages from the Qt widget, which holds the rows; nothing is mirrored
// elsewhere. Without a live list widget each message gives null.
MRESULT ListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    auto* list = w != nullptr ? dynamic_cast<ListBase*>(w->widget) : nullptr;
    if (list == nullptr) {
        return nullptr;
    }
    // Taken before the message acts, so a case that changes the rows must ask the list again for
    // the new number.
    const LONG count = list->count();
    switch (msg) {
    case LM_QUERYITEMCOUNT:
        return MRFROMLONG(static_cast<ULONG>(count));
    case LM_INSERTITEM: {
        const QString text = ToQt(static_cast<PCSZ>(PVOIDFROMMP(mp2)));
        LONG at = Index(mp1);
        // Walks to the first row that belongs after the new text, which assumes the rows are
        // already in that order. Inserting "b" ascending into "a", "c" stops at row 1. Equal texts
        // are passed over, so a duplicate lands after the existing ones.
        if (at == LIT_SORTASCENDING || at == LIT_SORTDESCENDING) {
            const bool ascending = at == LIT_SORTASCENDING;
            at = 0;
            while (at < count) {
                const int c = QString::localeAwareCompare(list->item(at)->text(), text);
                if (ascending ? c > 0 : c < 0) {
                    break;
                }
                ++at;
            }
        } else if (at == LIT_END || at < 0 || at > count) {
            // Any other position outside the list appends: 5 in a list of 3 rows becomes 3.
            at = count;
        }
        list->insertItem(at, text);
        return MRFROMLONG(static_cast<ULONG>(at));
    }
    case LM_DELETEITEM: {
        const LONG at = Index(mp1);
        if (at < 0 || at >= count) {
            return MRFROMLONG(static_cast<ULONG>(count));
        }
        // takeItem hands the item over to the caller, so it has to be deleted here. The result is
        // the number of rows left.
        delete list->takeItem(at);
        return MRFROMLONG(static_cast<ULONG>(list->count()));
    }
    case LM_DELETEALL:
        list->clear();
        return MRFROMLONG(TRUE);
    case LM_SELECTITEM: {
        const LONG at = Index(mp1);
        const bool select = LONGFROMMP(mp2) != 0;
        // Clears the whole selection whatever mp2 says, and must come before the range check,
        // which would refuse a negative code.
        if (at == LIT_NONE) {
            list->clearSelection();
            list->viewport()->update();
            return MRFROMLONG(TRUE);
        }
        if (at < 0 || at >= count) {
            return MRFROMLONG(FALSE);
        }
        QListWidgetItem* item = list->item(at);
        if (select) {
            // In a single-selection list the new row replaces the old one; in the other modes it
            // joins the rows already selected.
            list->setCurrentItem(item, list->selectionMode() == QAbstractItemView::SingleSelection
                                           ? QItemSelectionModel::ClearAndSelect
                                           : QItemSelectionModel::Select);
        } else {
            item->setSelected(false);
        }
        list->viewport()->update();
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYSELECTION: {
        // The search starts after the row given, so a caller walks the selection by passing back
        // each result. With rows 1 and 4 selected, LIT_FIRST gives 1, 1 gives 4, and 4 gives
        // LIT_NONE.
        const LONG after = Index(mp1);
        for (LONG i = after == LIT_FIRST ? 0 : after + 1; i < count; ++i) {
            if (list->item(i)->isSelected()) {
                return MRFROMLONG(static_cast<ULONG>(i));
            }
        }
        return MRFROMLONG(static_cast<ULONG>(LIT_NONE));
    }
    case LM_SETITEMTEXT: {
        const LONG at = Index(mp1);
        if (at < 0 || at >= count) {
            return MRFROMLONG(FALSE);
        }
        list->item(at)->setText(ToQt(static_cast<PCSZ>(PVOIDFROMMP(mp2))));
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYITEMTEXTLENGTH: {
        const LONG at = Index(mp1);
        if (at < 0 || at >= count) {
            return MRFROMLONG(static_cast<ULONG>(LIT_ERROR));
        }
        // Counts the converted bytes, not QString characters, and leaves out the terminating zero.
        return MRFROMLONG(static_cast<ULONG>(FromQt(list->item(at)->text()).size()));
    }
    case LM_QUERYITEMTEXT: {
        const LONG at = Index(mp1);
        auto* buffer = static_cast<PCH>(PVOIDFROMMP(mp2));
        if (at < 0 || at >= count) {
            // The high half of mp1 is the buffer size. A bad row leaves an empty string if there
            // is room, so the caller doesn't read old contents.
            if (buffer != nullptr && SHORT2FROMMP(mp1) > 0) {
                buffer[0] = '\0';
            }
            return MRFROMLONG(0);
        }
        return MRFROMLONG(
            static_cast<ULONG>(CopyOut(list->item(at)->text(), SHORT2FROMMP(mp1), buffer)));
    }
    case LM_SETITEMHANDLE: {
        const LONG at = Index(mp1);
        if (at < 0 || at >= count) {
            return MRFROMLONG(FALSE);
        }
        list->item(at)->setData(kHandleRole, QVariant::fromValue(static_cast<qulonglong>(
                                                 reinterpret_cast<ULONG_PTR>(mp2))));
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYITEMHANDLE: {
        const LONG at = Index(mp1);
        if (at < 0 || at >= count) {
            return nullptr;
        }
        return reinterpret_cast<MRESULT>(
            static_cast<ULONG_PTR>(list->item(at)->data(kHandleRole).toULongLong()));
    }
    case LM_SETTOPINDEX: {
        const LONG at = Index(mp1);
        if (at < 0 || at >= count) {
            return MRFROMLONG(FALSE);
        }
        list->scrollToItem(list->item(at), QAbstractItemView::PositionAtTop);
        return MRFROMLONG(TRUE);
    }
    case LM_QUERYTOPINDEX: {
        // Probes just inside the viewport's corner, so a row partly scrolled off still counts as
        // the top one. An empty list gives LIT_NONE.
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        return MRFROMLONG(static_cast<ULONG>(top.isValid() ? top.row() : LIT_NONE));
    }
    case LM_SETITEMHEIGHT:
        // Replaces any height the owner gave. The minimum of 1 keeps clear of 0 and -1, which have
        // their own meanings in rowHeight; the new layout then picks the value up through
        // sizeHint.
        list->rowHeight = std::max<int>(1, static_cast<int>(LONGFROMMP(mp1)));
        list->doItemsLayout();
        return MRFROMLONG(TRUE);
    case LM_SEARCHSTRING:
        return MRFROMLONG(static_cast<ULONG>(LIT_NONE));
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        // Key releases are left out, so one press of either Enter key does not notify the owner
        // twice.
        if ((fs & KC_VIRTUALKEY) != 0 && (fs & KC_KEYUP) == 0 &&
            (vk == VK_NEWLINE || vk == VK_ENTER)) {
            NotifyOwner(hwnd, LN_ENTER);
            return MRFROMLONG(TRUE);
        }
        return ControlChar(hwnd, mp1, mp2);
    }
    case WM_BUTTON1DBLCLK: {
        // The default handling runs first, so that the owner hears LN_ENTER after the list has
        // dealt with the click.
        const MRESULT r = ControlDefault(hwnd, msg, mp1, mp2);
        NotifyOwner(hwnd, LN_ENTER);
        return r;
    }
    case WM_SETFOCUS:
        // A nonzero mp2 means the list is gaining the focus.
        NotifyOwner(hwnd, LONGFROMMP(mp2) != 0 ? LN_SETFOCUS : LN_KILLFOCUS);
        return nullptr;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        return DefaultWindowParams(*w, msg, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    default:
        return ControlDefault(hwnd, msg, mp1, mp2);
    }
}

WindowLink* MakeListBox(Window& w, QWidget* parent, const CREATESTRUCT& cs) {
    auto* list = new ListWidget(parent);
    // Must be set before the list is laid out or painted, since the delegate finds the window and
    // its owner through it.
    list->self = w.hwnd;
    const ULONG style = cs.flStyle;
    // LS_MULTIPLESEL wins when both selection styles are given.
    list->setSelectionMode((style & LS_MULTIPLESEL) != 0   ? QAbstractItemView::MultiSelection
                           : (style & LS_EXTENDEDSEL) != 0 ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
    // Qt may then use one row's size for all of them, which fits the single height kept in
    // rowHeight.
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy((style & LS_HORZSCROLL) != 0 ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(new OwnerDrawDelegate(list));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, Qt reports mouse moves only while a button is held down.
    list->viewport()->setMouseTracking(true);
    list->viewport()->setAcceptDrops(true);
    const HWND hwnd = w.hwnd;
    // The handler captures the handle by value rather than the Window, so it holds no reference
    // that could go stale. The signal also fires for changes made by messages, so LM_SELECTITEM
    // can lead to LN_SELECT as well.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                     [hwnd] { Guarded([hwnd] { NotifyOwner(hwnd, LN_SELECT); }); });
    return list;
}

} // namespace

// Ties the class name to ListProc for messages and MakeListBox for the widget, so it has to run
// before a list box is created.
void RegisterListBoxClass() {
    RegisterBuiltinClass(WC_LISTBOX, ListProc, CS_SIZEREDRAW, 4, MakeListBox);
}

} // namespace pm::detail
