// The container's model and views: one table model over the shown records (column 0 is the
// record itself, the others its detail columns), a list view for the icon, name and text
// views, two tree views in a splitter for the details view, all sharing one selection.

#include "pm/detail/cnr.h"
#include "pm/detail/control.h"
#include "pm/detail/paint.h"
#include "pm/detail/parts.h"
#include "pm/detail/secret.h"
#include "pm/detail/text.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTime>
#include <QTreeView>
#include <cstring>
#include <map>

namespace pm::detail::cnr {

namespace {

// --- reading records ---------------------------------------------------------------------

template <class T>
bool ReadAt(const Cnr& c, const RECORDCORE* r, ULONG offset, T* out) {
    // The two-part test avoids unsigned wrap-around: the subtraction runs only once offset is
    // known to lie within the record. For a record of 64 bytes and an 8-byte pointer, offset 56
    // passes (8 left), 60 fails (4 left), and 70 fails at the first test. On failure *out keeps
    // the caller's value.
    const ULONG bytes = c.RecordBytes(r);
    if (offset > bytes || bytes - offset < sizeof(T)) {
        return false;
    }
    // Copied bytewise because the offset comes from the application's column description and need
    // not be aligned for T.
    std::memcpy(out, reinterpret_cast<const unsigned char*>(r) + offset, sizeof(T));
    return true;
}

// Anything without CV_DETAIL counts as a list view, so a view word that has CV_DETAIL together
// with other view bits is treated as details.
bool ListMode(const Cnr& c) {
    return (c.view & CV_DETAIL) == 0;
}

// The application's width wins when it is positive, and it serves as the height too, since icons
// are laid out as squares. Without one the side is 16 pixels for CV_MINI and 32 otherwise.
int IconExtent(const Cnr& c) {
    if (c.iconSize.cx > 0) {
        return static_cast<int>(c.iconSize.cx);
    }
    return (c.view & CV_MINI) != 0 ? 16 : 32;
}

// Where the record keeps the text the list views show and edit.
PSZ* OwnTextSlot(const Cnr& c, RECORDCORE* r) {
    // Returns the address of the pointer, not the text, so that BeginEdit can hand the owner the
    // very slot to change. Short records use pszIcon whatever the view, as do the icon and details
    // views. When CV_NAME and CV_TEXT are both set, the name wins.
    if (!c.miniRecords && (c.view & (CV_ICON | CV_DETAIL)) == 0) {
        if ((c.view & CV_NAME) != 0) {
            return &r->pszName;
        }
        if ((c.view & CV_TEXT) != 0) {
            return &r->pszText;
        }
    }
    return &r->pszIcon;
}

// Takes a handle of either kind and tries it as a pointer first, then as a bitmap. A handle
// neither lookup knows gives a null QIcon, which draws nothing, so callers need not check handles
// beforehand.
QIcon IconOf(ULONG handle) {
    if (PointerObject* p = FindPointer(handle)) {
        return p->icon;
    }
    if (BitmapObject* b = FindBitmap(handle)) {
        return QIcon(b->pixmap);
    }
    return QIcon();
}

QIcon RecordIcon(const Cnr& c, const RECORDCORE* r) {
    // The mini icon is looked at only in full records; short ones go straight to hptrIcon. A full
    // record without a mini icon falls back to hptrIcon as well, drawn at the smaller size.
    if ((c.view & CV_MINI) != 0 && !c.miniRecords && r->hptrMiniIcon != NULLHANDLE) {
        return IconOf(r->hptrMiniIcon);
    }
    return IconOf(r->hptrIcon);
}

// Turns PM's column flags into Qt's. Right is tested before centre and top before bottom, so the
// first of these wins if both are set; with none set the result is left and vertically centred.
Qt::Alignment AlignmentOf(ULONG fl) {
    Qt::Alignment a = (fl & CFA_RIGHT) != 0    ? Qt::AlignRight
                      : (fl & CFA_CENTER) != 0 ? Qt::AlignHCenter
                                               : Qt::AlignLeft;
    a |= (fl & CFA_TOP) != 0      ? Qt::AlignTop
         : (fl & CFA_BOTTOM) != 0 ? Qt::AlignBottom
                                  : Qt::AlignVCenter;
    return a;
}

bool ReadOnlyContainer(const Cnr& c) {
    return c.window != nullptr && (c.window->style & CCS_READONLY) != 0;
}

// A column that opens an editor: text, not read-only, showing.
bool Editable(const FIELDINFO* f) {
    return (f->flData & CFA_TYPEMASK) == CFA_STRING &&
           (f->flData & (CFA_FIREADONLY | CFA_INVISIBLE)) == 0;
}

} // namespace

// --- the model ---------------------------------------------------------------------------

QModelIndex Model::index(int row, int column, const QModelIndex& parent) const {
    // The table is flat, so a valid parent has no cells. Rows are bounded by committed, not by
    // rows.size(), which may differ. Columns use > rather than >= because of the extra column 0:
    // with 3 fields, columns 0 to 3 are valid.
    if (parent.isValid() || row < 0 || column < 0 ||
        static_cast<std::size_t>(row) >= c_.committed ||
        static_cast<std::size_t>(column) > c_.fields.size()) {
        return QModelIndex();
    }
    return createIndex(row, column);
}

int Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(c_.committed);
}

// One more than the fields, for the record's own column. Model column n therefore stands for
// fields[n - 1], a shift that recurs wherever a column meets a FIELDINFO.
int Model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(c_.fields.size()) + 1;
}

QVariant Model::data(const QModelIndex& index, int role) const {
    // Tested before rows is indexed: a view may still hold an index from before the rows shrank,
    // and it then gets an empty value.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= c_.committed) {
        return QVariant();
    }
    RECORDCORE* r = c_.rows[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        if (role == Qt::DisplayRole) {
            const PSZ text = *OwnTextSlot(c_, r);
            return text != nullptr ? ToQt(text) : QString();
        }
        // Only the icon and name views give column 0 a picture. The text view gets text alone, and
        // the details view hides this column.
        if (role == Qt::DecorationRole && (c_.view & (CV_ICON | CV_NAME)) != 0) {
            return RecordIcon(c_, r);
        }
        return QVariant();
    }
    const std::size_t column = static_cast<std::size_t>(index.column()) - 1;
    if (column >= c_.fields.size()) {
        return QVariant();
    }
    const FIELDINFO* f = c_.fields[column];
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(AlignmentOf(f->flData));
    }
    // Answered before the type switch, with a fixed text that does not depend on the record. An
    // empty answer would not do: Qt's accessibility code falls back to the display text when the
    // accessible text is empty.
    if ((role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole) &&
        (f->flData & CFA_SECRET) != 0) {
        return QString::fromLatin1(SecretCellText());
    }
    switch (f->flData & CFA_TYPEMASK) {
    case CFA_STRING:
        if (role == Qt::DisplayRole) {
            PSZ text = nullptr;
            // The record holds a pointer to the string at offStruct, not the characters. An offset
            // outside the record and a null pointer both show as an empty cell.
            if (ReadAt(c_, r, f->offStruct, &text) && text != nullptr) {
                return ToQt(text);
            }
            return QString();
        }
        break;
    case CFA_BITMAPORICON:
        if (role == Qt::DecorationRole) {
            ULONG handle = 0;
            if (ReadAt(c_, r, f->offStruct, &handle)) {
                return IconOf(handle);
            }
        }
        break;
    case CFA_ULONG:
        if (role == Qt::DisplayRole) {
            ULONG value = 0;
            if (ReadAt(c_, r, f->offStruct, &value)) {
                return QString::number(value);
            }
        }
        break;
    case CFA_DATE:
        if (role == Qt::DisplayRole) {
            CDATE d{};
            if (ReadAt(c_, r, f->offStruct, &d)) {
                // An invalid date formats to an empty string, so a record whose date bytes are all
                // zero shows an empty cell. The time column differs: 0:00:00 is a valid QTime and
                // shows as midnight.
                return QLocale().toString(QDate(d.year, d.month, d.day), QLocale::ShortFormat);
            }
        }
        break;
    case CFA_TIME:
        if (role == Qt::DisplayRole) {
            CTIME t{};
            if (ReadAt(c_, r, f->offStruct, &t)) {
                return QLocale().toString(QTime(t.hours, t.minutes, t.seconds),
                                          QLocale::ShortFormat);
            }
        }
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant Model::headerData(int section, Qt::Orientation o, int role) const {
    // Section 0 is the record itself and has no title; the panes hide it. Section 3 reads
    // fields[2].
    if (o != Qt::Horizontal || section <= 0 ||
        static_cast<std::size_t>(section) > c_.fields.size()) {
        return QVariant();
    }
    const FIELDINFO* f = c_.fields[static_cast<std::size_t>(section) - 1];
    // Whether the title is a picture depends on flTitle, not flData: a text column can have an
    // icon title and the other way round. pTitleData is then a handle stored in a pointer-sized
    // member and must not be read as a string.
    const bool icon = (f->flTitle & CFA_TYPEMASK) == CFA_BITMAPORICON;
    switch (role) {
    case Qt::DisplayRole:
        return !icon && f->pTitleData != nullptr ? ToQt(static_cast<PCSZ>(f->pTitleData))
                                                 : QString();
    case Qt::DecorationRole:
        return icon ? QVariant(
                          IconOf(static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(f->pTitleData))))
                    : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(f->flTitle));
    default:
        return QVariant();
    }
}

Qt::ItemFlags Model::flags(const QModelIndex& index) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= c_.committed) {
        return Qt::NoItemFlags;
    }
    // The views ask for every row when they lay out, so the record itself is not read here
    // (a read-only record refuses when editing would begin).
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Without the editable flag Qt does not start its delayed edit on a click. F2 does not pass
    // through this check, because CnrView::edit calls StartEditAt directly, so BeginEdit tests the
    // container's style again.
    if (ReadOnlyContainer(c_)) {
        return result;
    }
    if (index.column() == 0) {
        return result | Qt::ItemIsEditable;
    }
    const std::size_t column = static_cast<std::size_t>(index.column()) - 1;
    // The column number is checked before fields is indexed, and the cell becomes editable only if
    // the column itself allows an editor.
    if (column < c_.fields.size() && Editable(c_.fields[column])) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

// First half of a reorder: call it while rows still has the old order, then change the rows, then
// call EndRelayout. It notes which record each persistent index stands for, since row numbers mean
// nothing once the rows have moved.
void Model::BeginRelayout() {
    // Rows only: the columns and their titles stay as they are, so the headers keep their
    // sections (they would lay them out again, and the views repaint once more for it).
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal on purpose: the selection model and the views may create persistent
    // indexes in answer to it, and those have to be carried over too.
    persistent_ = persistentIndexList();
    persistentRecords_.clear();
    persistentRecords_.reserve(static_cast<std::size_t>(persistent_.size()));
    for (const QModelIndex& i : persistent_) {
        persistentRecords_.push_back(i.isValid() &&
                                             static_cast<std::size_t>(i.row()) < c_.rows.size()
                                         ? c_.rows[static_cast<std::size_t>(i.row())]
                                         : nullptr);
    }
}

// Second half of a reorder. The row in each record's head and committed must already be the new
// ones, and the noted records must still exist, as their heads are read here. A record moved from
// row 5 to row 2 turns index (5,1) into (2,1); one with a negative row turns its index invalid,
// which drops it from the selection.
void Model::EndRelayout() {
    QModelIndexList now;
    now.reserve(persistent_.size());
    for (qsizetype i = 0; i < persistent_.size(); ++i) {
        RECORDCORE* r = persistentRecords_[static_cast<std::size_t>(i)];
        const LONG row = r != nullptr ? HeadOf(r)->row : -1;
        now.push_back(row >= 0 ? index(row, persistent_[i].column()) : QModelIndex());
    }
    changePersistentIndexList(persistent_, now);
    persistent_.clear();
    persistentRecords_.clear();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void Model::RowsChanged(int first, int last) {
    // Callers may pass a record's row unchecked: -1 for a record that is not shown stops here. A
    // negative last is caught as well, because it becomes a huge number when cast to an unsigned
    // type.
    if (first < 0 || static_cast<std::size_t>(last) >= c_.committed) {
        return;
    }
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void Model::AllChanged() {
    if (c_.committed == 0) {
        return;
    }
    emit dataChanged(index(0, 0), index(static_cast<int>(c_.committed) - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// --- the views ---------------------------------------------------------------------------

namespace {

// Room for the icon or for one line of text, whichever needs more. With 16-pixel icons and a font
// 15 high this is max(20, 21) = 21. Both details panes must get the same height, or their rows
// would not line up.
int RowHeight(const Cnr& c, const QWidget* w) {
    return std::max(IconExtent(c) + 4, w->fontMetrics().height() + 6);
}

// The cell of the icon view: the icon with two lines of text below it. With a font 15 high, a
// 32-pixel icon gives 96 by 76 (32 + 8 + 30 + 6) and a 16-pixel mini icon gives 84 by 56.
QSize GridSize(const Cnr& c, const QWidget* w) {
    const int ext = IconExtent(c);
    const int line = w->fontMetrics().height();
    if ((c.view & CV_MINI) != 0) {
        return QSize(std::max(84, ext + 56), ext + 6 + 2 * line + 4);
    }
    return QSize(std::max(96, ext + 56), ext + 8 + 2 * line + 6);
}

void StartEditAt(Cnr& c, const QModelIndex& index);
// Whether this view shows the container's empty text: the one view the user looks at.
bool ShowsEmptyText(Cnr& c, const QAbstractItemView* view);

// Qt decides when a click means editing (a click on the selected record, after the
// double-click time; F2); the container opens its own edit window then.
template <class Base>
class CnrView : public Base {
public:
    CnrView(Cnr& c, QWidget* parent) : Base(parent), c_(c) {}
    using Base::edit;
    // The layout Qt would do when the loop next runs, now.
    void LayOutNow() { this->executeDelayedItemsLayout(); }

protected:
    // Returning true tells Qt that the trigger was handled. Qt's own editor is never wanted: a
    // click goes to the base class only to start its double-click timer, and the other two handled
    // triggers lead to StartEditAt.
    bool edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger,
              QEvent* event) override {
        switch (trigger) {
        case QAbstractItemView::SelectedClicked:
            // Remembered, so that the delayed click edits this record only if nothing else
            // happened meanwhile.
            pending_ = index.isValid() && static_cast<std::size_t>(index.row()) < c_.committed
                           ? c_.rows[static_cast<std::size_t>(index.row())]
                           : nullptr;
            // BeginEdit raises this counter each time an edit window opens. If F2 starts an edit
            // while the click's timer runs, the count goes from, say, 3 to 4 and the timer finds
            // the click out of date.
            pendingStarts_ = c_.editStarts;
            return Base::edit(index, trigger, event);
        case QAbstractItemView::AllEditTriggers: // the delayed click's timer
            // The record must still be in the row the timer reports. The remembered pointer is
            // compared and never read, so a record removed in the meantime does no harm.
            if (pending_ != nullptr && pendingStarts_ == c_.editStarts && index.isValid() &&
                static_cast<std::size_t>(index.row()) < c_.committed &&
                c_.rows[static_cast<std::size_t>(index.row())] == pending_) {
                StartEditAt(c_, index);
            }
            pending_ = nullptr;
            return true;
        case QAbstractItemView::EditKeyPressed:
            StartEditAt(c_, index);
            return true;
        default:
            return false;
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override {
        pending_ = nullptr; // a double click is no slow click
        Base::mouseDoubleClickEvent(e);
    }

    void paintEvent(QPaintEvent* e) override {
        // The base class paints first, so that the text lies on top of the empty background.
        Base::paintEvent(e);
        // The text depends on order being empty, not on how many rows are committed. With a split
        // details view it is drawn in one pane, not in both.
        if (!c_.order.empty() || c_.emptyText.isEmpty() || !ShowsEmptyText(c_, this)) {
            return;
        }
        QPainter p(this->viewport());
        p.setPen(this->palette().color(QPalette::PlaceholderText));
        const QRect area = this->viewport()->rect().adjusted(16, 16, -16, -16);
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, c_.emptyText);
    }

    void contextMenuEvent(QContextMenuEvent* e) override {
        // The container's window may already be gone while its widgets still receive events; there
        // is then nobody to send the message to.
        if (FindWindow(c_.hwnd) == nullptr) {
            return;
        }
        const QPoint at = this->viewport()->mapTo(c_.self, e->pos());
        // PM counts y from the bottom edge upwards. In a container 200 pixels high, Qt's y of 30
        // becomes 200 - 1 - 30 = 169.
        const POINTL pt{at.x(), c_.self->height() - 1 - at.y()};
        const bool keyboard = e->reason() == QContextMenuEvent::Keyboard;
        RouteScope scope;
        // The owner may do anything in answer, even destroy the container. What follows therefore
        // touches the event alone and nothing of the view.
        WinSendMsg(c_.hwnd, WM_CONTEXTMENU,
                   MPFROM2SHORT(static_cast<USHORT>(pt.x), static_cast<USHORT>(pt.y)),
                   MPFROM2SHORT(0, keyboard ? TRUE : FALSE));
        e->accept();
    }

    void scrollContentsBy(int dx, int dy) override {
        // The edit window is a separate child that does not move with the cells, so it would end
        // up over the wrong record. The edit is committed while the cells are still in place.
        // BeginEdit itself scrolls before it creates the window, and so does not end its own edit
        // here.
        if (c_.edit.mle != NULLHANDLE) {
            EndEdit(c_, true);
        }
        Base::scrollContentsBy(dx, dy);
    }

private:
    Cnr& c_;
    const RECORDCORE* pending_ = nullptr;
    unsigned pendingStarts_ = 0;
};

using ListView = RoutedScrollArea<CnrView<QListView>>;
using TreeView = RoutedScrollArea<CnrView<QTreeView>>;

class Delegate : public QStyledItemDelegate {
public:
    Delegate(Cnr& c, QObject* parent) : QStyledItemDelegate(parent), c_(c) {}

    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // No editor means that Qt cannot open one of its own by any path; editing is done in the
        // MLE that BeginEdit creates.
        return nullptr;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Without a widget there is no font to measure with, so Qt's default hint has to do.
        const QWidget* w = option.widget;
        if (w == nullptr) {
            return QStyledItemDelegate::sizeHint(option, index);
        }
        if (ListMode(c_)) {
            if ((c_.view & CV_ICON) != 0) {
                return GridSize(c_, w);
            }
            // The name and text views need the width of the text but take the common row height.
            // The details view returns a nominal width of 64, since ApplyColumns sets the section
            // widths itself.
            return QSize(QStyledItemDelegate::sizeHint(option, index).width(), RowHeight(c_, w));
        }
        return QSize(64, RowHeight(c_, w));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() == 0 && (c_.view & (CV_ICON | CV_DETAIL)) == CV_ICON) {
            // A margin inside the grid's cell keeps the records apart.
            QStyleOptionViewItem inner = option;
            inner.rect.adjust(4, 4, -4, -2);
            QStyledItemDelegate::paint(p, inner, index);
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
        const FIELDINFO* f = Field(index);
        // Drawn after the cell's content, along its right edge; otherwise the highlight of a
        // selected row would cover the line.
        if (f != nullptr && (f->flData & CFA_SEPARATOR) != 0) {
            p->save();
            p->setPen(option.palette.color(QPalette::Midlight));
            p->drawLine(option.rect.topRight(), option.rect.bottomRight());
            p->restore();
        }
    }

protected:
    // Both painting and the default size hint pass through here, so what is set holds for
    // measuring and drawing alike.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(o, index);
        const int ext = IconExtent(c_);
        o->decorationSize = QSize(ext, ext);
        if (index.column() == 0 && (c_.view & (CV_ICON | CV_DETAIL)) == CV_ICON) {
            o->decorationPosition = QStyleOptionViewItem::Top;
            o->decorationAlignment = Qt::AlignHCenter | Qt::AlignTop;
            o->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
            o->features |= QStyleOptionViewItem::WrapText;
            o->textElideMode = Qt::ElideRight;
            // As desktops show icons: the text highlighted, the icon tinted.
            o->showDecorationSelected = false;
        }
        // Column 0 has no FIELDINFO and skips this part, so the record's own cell keeps its text.
        if (const FIELDINFO* f = Field(index);
            f != nullptr && (f->flData & CFA_TYPEMASK) == CFA_BITMAPORICON) {
            o->decorationAlignment = AlignmentOf(f->flData);
            o->decorationPosition = QStyleOptionViewItem::Left;
            // The icon alone, placed in its cell as the column's alignment says.
            o->features &= ~QStyleOptionViewItem::HasDisplay;
            o->text.clear();
        }
    }

private:
    // Maps a model column to its description. Column 0 gives -1 and thus null, as does a column
    // past the end.
    const FIELDINFO* Field(const QModelIndex& index) const {
        const int column = index.column() - 1;
        return column >= 0 && static_cast<std::size_t>(column) < c_.fields.size()
                   ? c_.fields[static_cast<std::size_t>(column)]
                   : nullptr;
    }

    Cnr& c_;
};

// Titles as the style draws them, with the line under the title where a column asks for it.
class Header : public QHeaderView {
public:
    Header(Cnr& c, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), c_(c) {}

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        // The style may leave the painter with another pen or clip, so its state is put back
        // before the separator is drawn.
        p->save();
        QHeaderView::paintSection(p, rect, logical);
        p->restore();
        const int column = logical - 1;
        // The logical number is used, not the position on screen, because it matches the model
        // column. The flag is read from flData although the line is drawn in the header.
        if (column >= 0 && static_cast<std::size_t>(column) < c_.fields.size() &&
            (c_.fields[static_cast<std::size_t>(column)]->flData & CFA_HORZSEPARATOR) != 0) {
            p->save();
            p->setPen(palette().color(QPalette::Dark));
            p->drawLine(rect.bottomLeft(), rect.bottomRight());
            p->restore();
        }
    }

private:
    Cnr& c_;
};

} // namespace

class Views {
public:
    ListView* icons = nullptr;
    QSplitter* split = nullptr;
    TreeView* left = nullptr;
    TreeView* right = nullptr;
    Delegate* delegate = nullptr;
    // Exists from MakeViews on, before any widget does, so records can be selected and given the
    // cursor in a container that has never been shown.
    QItemSelectionModel* selection = nullptr;
    // Set by ApplyColumns even while there are no widgets. InRightPane relies on it, and through
    // it so does each question about which pane shows a column.
    bool splitShown = false;
    // True while ApplySplit moves the handle, so that the splitterMoved handler does not store
    // that position as one the user chose.
    bool placingSplit = false;
    std::map<const FIELDINFO*, int> widths; // the width each column was last given
    std::vector<QMetaObject::Connection> connections;

    // The widgets are made when the container first shows or something asks where a record
    // is: a notebook of many pages makes only the ones the user turns to.
    bool Made() const { return icons != nullptr; }
    // Null until the widgets are made. Callers that need a view go through Widgets first.
    QAbstractItemView* Main(const Cnr& c) const {
        if (ListMode(c)) {
            return icons;
        }
        return left;
    }
};

namespace {

Views& V(Cnr& c) {
    return *c.views;
}

void MakeWidgets(Cnr& c);

// The views with their widgets, made now if they were not yet.
Views& Widgets(Cnr& c) {
    if (!c.views->Made()) {
        MakeWidgets(c);
    }
    return *c.views;
}

// With two panes the text goes to the right one, otherwise to the left.
bool ShowsEmptyText(Cnr& c, const QAbstractItemView* view) {
    const Views& v = V(c);
    if (ListMode(c)) {
        return view == v.icons;
    }
    return view == (v.splitShown ? static_cast<const QAbstractItemView*>(v.right)
                                 : static_cast<const QAbstractItemView*>(v.left));
}

} // namespace

void RedrawViews(Cnr& c) {
    Views& v = V(c);
    if (!v.Made()) {
        return; // they draw what they show when they are made
    }
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(v.icons), static_cast<QAbstractItemView*>(v.left),
          static_cast<QAbstractItemView*>(v.right)}) {
        view->viewport()->update();
    }
}

void ApplySortColumn(Cnr& c) {
    Views& v = V(c);
    if (!v.Made()) {
        return; // ApplyColumns sets it when they are made
    }
    // No sort column gives -1, and a column no longer in the container gives FieldIndex -1, hence
    // 0. Both fail the test for column > 0 below, and the arrow disappears from both headers.
    const int column = c.sortColumn != nullptr ? c.FieldIndex(c.sortColumn) + 1 : -1;
    for (TreeView* tree : {v.left, v.right}) {
        QHeaderView* header = tree->header();
        const bool here = column > 0 && !tree->isColumnHidden(column);
        header->setSortIndicatorShown(here);
        if (here) {
            header->setSortIndicator(column,
                                     c.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
    }
}

namespace {

// The model column, pane and view of a record's cell.
struct Cell {
    // Stays null when the cell is not on view, which is how CellOf reports failure; callers check
    // it together with the index.
    QAbstractItemView* view = nullptr;
    QModelIndex index;
    int pane = 0;
};

bool InRightPane(const Cnr& c, int column) {
    if (!c.views->splitShown || c.lastLeft == nullptr) {
        return false;
    }
    // lastLeft itself still belongs to the left pane. If it is fields[1], columns 1 and 2 are left
    // and column 3 is right, because 3 - 1 = 2 is greater than 1.
    return column - 1 > c.FieldIndex(c.lastLeft);
}

// Whether the details view's pane (0 left, 1 right) hides a model column, as ApplyColumns sets
// it; known from the state alone, so that it holds before the panes exist. Column 0 is the
// record itself, which the panes never show.
bool ColumnHidden(const Cnr& c, int pane, int column) {
    if (column <= 0 || static_cast<std::size_t>(column) > c.fields.size()) {
        return true;
    }
    const FIELDINFO* f = c.fields[static_cast<std::size_t>(column) - 1];
    const bool right = InRightPane(c, column);
    // A column is hidden in the pane it does not belong to. Without a split no column is on the
    // right, so the left pane shows them all and the right pane hides them all.
    return (f->flData & CFA_INVISIBLE) != 0 || (pane == 1 ? !right : right);
}

// Lowest model column the pane shows, or -1 if it shows none, for instance when all its columns
// are invisible.
int FirstVisibleColumn(const Cnr& c, int pane) {
    for (int col = 1; col <= static_cast<int>(c.fields.size()); ++col) {
        if (!ColumnHidden(c, pane, col)) {
            return col;
        }
    }
    return -1;
}

// Finds where a record's cell is displayed and makes the widgets if need be. In a list view f must
// be null. In the details view a null f means the first visible column of the left pane. Failure
// leaves the view null.
Cell CellOf(Cnr& c, RECORDCORE* r, FIELDINFO* f) {
    Cell cell;
    const LONG row = HeadOf(r)->row;
    if (row < 0 || static_cast<std::size_t>(row) >= c.committed) {
        return cell;
    }
    Views& v = Widgets(c);
    if (ListMode(c)) {
        if (f != nullptr) {
            return cell;
        }
        cell.view = v.icons;
        cell.index = c.model->index(row, 0);
        return cell;
    }
    int column = f != nullptr ? c.FieldIndex(f) + 1 : FirstVisibleColumn(c, 0);
    if (column <= 0) {
        return cell;
    }
    cell.pane = InRightPane(c, column) ? 1 : 0;
    cell.view = cell.pane == 1 ? v.right : v.left;
    if (ColumnHidden(c, cell.pane, column)) {
        cell.view = nullptr;
        return cell;
    }
    cell.index = c.model->index(row, column);
    return cell;
}

// Item rectangles are relative to the viewport, which lies inside the frame, below any header and
// perhaps in the second pane. The container's messages use its own coordinates.
QRect InBase(Cnr& c, QAbstractItemView* view, const QRect& r) {
    return QRect(view->viewport()->mapTo(c.self, r.topLeft()), r.size());
}

RECTL ToPm(Cnr& c, const QRect& r) {
    return FromQtRect(c.self->height(), r);
}

void ApplySplit(Cnr& c) {
    Views& v = V(c);
    if (!v.splitShown || !v.Made()) {
        return;
    }
    const int total = v.split->width();
    // Before the first layout the splitter has no width to divide; resizeEvent calls again once it
    // has.
    if (total <= 0) {
        return;
    }
    // A negative split means that no position has been given. The computed value stays local and
    // c.split is left alone, so the pane goes on following its columns.
    int x = c.split;
    if (x < 0) {
        // Without a position: as wide as the left pane's columns.
        x = v.left->frameWidth() * 2;
        for (int col = 1; col <= static_cast<int>(c.fields.size()); ++col) {
            if (!ColumnHidden(c, 0, col)) {
                x += v.left->header()->sectionSize(col);
            }
        }
    }
    const int handle = v.split->handleWidth();
    // Leaves each pane at least one pixel. With a total of 400 and a handle of 5, x lies between 1
    // and 394, so a stored 600 gives panes of 394 and 1. The stored position is not reduced, and
    // returns when the window grows.
    x = std::clamp(x, 1, std::max(1, total - handle - 1));
    v.placingSplit = true;
    v.split->setSizes({x, std::max(1, total - x - handle)});
    v.placingSplit = false;
}

void SetFocusProxy(Cnr& c) {
    Views& v = V(c);
    if (!v.Made()) {
        return;
    }
    QWidget* main = ListMode(c) ? static_cast<QWidget*>(v.icons) : v.left;
    // Asked before anything changes, so that switching views hands the focus on if the container
    // had it but does not take it from another window.
    const bool had =
        c.self->hasFocus() || v.icons->hasFocus() || v.left->hasFocus() || v.right->hasFocus();
    c.self->setFocusProxy(main);
    if (had) {
        main->setFocus(Qt::OtherFocusReason);
    }
}

// The current index keeps its record but moves to a column the view shows.
void MoveCurrent(Cnr& c) {
    Views& v = V(c);
    const QModelIndex current = v.selection->currentIndex();
    if (!current.isValid()) {
        return;
    }
    int column = 0;
    if (!ListMode(c)) {
        // The current column stays if the left pane shows it. When coming from a list view it is
        // 0, which the panes hide, and the first visible column takes over.
        column = current.column() > 0 && !ColumnHidden(c, 0, current.column())
                     ? current.column()
                     : FirstVisibleColumn(c, 0);
        if (column < 0) {
            return;
        }
    }
    if (column != current.column()) {
        // NoUpdate leaves the selection as it is. The record stays the same, so CurrentChanged
        // returns early and the owner is not told of a cursor change.
        v.selection->setCurrentIndex(c.model->index(current.row(), column),
                                     QItemSelectionModel::NoUpdate);
    }
}

} // namespace

void ApplyColumns(Cnr& c) {
    Views& v = V(c);
    const int last = c.lastLeft != nullptr ? c.FieldIndex(c.lastLeft) : -1;
    const bool split = !ListMode(c) && last >= 0;
    // Must be set before the loops below, since ColumnHidden reads it. It is set without widgets
    // too, so that MoveCurrent finds the right column in a container not shown yet.
    v.splitShown = split;
    if (!v.Made()) {
        MoveCurrent(c);
        return;
    }
    const int columns = static_cast<int>(c.fields.size());
    const int ext = IconExtent(c);
    for (TreeView* tree : {v.left, v.right}) {
        tree->setColumnHidden(0, true);
        tree->setIconSize(QSize(ext, ext));
        tree->header()->setVisible((c.view & CA_DETAILSVIEWTITLES) != 0);
    }
    for (int col = 1; col <= columns; ++col) {
        const FIELDINFO* f = c.fields[static_cast<std::size_t>(col) - 1];
        v.left->setColumnHidden(col, ColumnHidden(c, 0, col));
        v.right->setColumnHidden(col, ColumnHidden(c, 1, col));
        // The application's width, else one that fits the title (or the icon).
        int width = static_cast<int>(f->cxWidth);
        // A title 60 pixels wide gives the minimum of 100, one of 120 gives 148. An icon title
        // counts as an empty text here.
        if (width <= 0) {
            if ((f->flData & CFA_TYPEMASK) == CFA_BITMAPORICON) {
                width = ext + 16;
            } else {
                const QString title =
                    (f->flTitle & CFA_TYPEMASK) == CFA_BITMAPORICON || f->pTitleData == nullptr
                        ? QString()
                        : ToQt(static_cast<PCSZ>(f->pTitleData));
                width = std::max(100, v.left->fontMetrics().horizontalAdvance(title) + 28);
            }
        }
        auto it = v.widths.find(f);
        // A section is resized only when its computed width differs from the last one applied.
        // Someone who drags a column from 100 to 180 keeps 180 while the computed width stays 100;
        // resizing on each call would undo the drag.
        if (it == v.widths.end() || it->second != width) {
            v.widths[f] = width;
            v.left->header()->resizeSection(col, width);
            v.right->header()->resizeSection(col, width);
        }
    }
    // Entries of removed columns go, so that a column inserted later at the same address gets its
    // width applied instead of being taken for the old one.
    std::erase_if(v.widths, [&c](const auto& entry) { return c.FieldIndex(entry.first) < 0; });
    // The last column a pane shows takes the rest of its width: a wide window shows more of
    // its texts instead of an empty band. The others keep the width given or dragged.
    for (TreeView* tree : {v.left, v.right}) {
        int lastShown = -1;
        for (int col = 1; col <= columns; ++col) {
            if (!tree->isColumnHidden(col)) {
                lastShown = col;
            }
        }
        for (int col = 1; col <= columns; ++col) {
            tree->header()->setSectionResizeMode(col, col == lastShown ? QHeaderView::Stretch
                                                                       : QHeaderView::Interactive);
        }
    }
    ApplySortColumn(c);
    // Without a split the right pane has no columns to show. With one, its vertical bar serves
    // both panes and the left pane's bar is turned off.
    v.right->setVisible(split);
    v.left->setVerticalScrollBarPolicy(split ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Both panes keep a horizontal bar, so that their rows stay level.
    for (TreeView* tree : {v.left, v.right}) {
        tree->setHorizontalScrollBarPolicy(split ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    }
    MoveCurrent(c);
    // Comes after the widths are set, because without a given position it adds up the left pane's
    // section sizes.
    ApplySplit(c);
    v.left->viewport()->update();
    v.right->viewport()->update();
}

void ApplyView(Cnr& c) {
    Views& v = V(c);
    if (!v.Made()) {
        // Without widgets the state still has to be right: this settles whether there is a split
        // and which column the cursor is in.
        ApplyColumns(c);
        return;
    }
    const int ext = IconExtent(c);
    QListView* list = v.icons;
    if (ListMode(c)) {
        // The icon view fills rows from left to right on a fixed grid. The name and text views run
        // downwards and start a new column only with CV_FLOW; the empty grid size makes them use
        // the delegate's size hints.
        if ((c.view & CV_ICON) != 0) {
            list->setFlow(QListView::LeftToRight);
            list->setWrapping(true);
            list->setGridSize(GridSize(c, list));
            list->setWordWrap(true);
        } else {
            list->setFlow(QListView::TopToBottom);
            list->setWrapping((c.view & CV_FLOW) != 0);
            list->setGridSize(QSize());
            list->setWordWrap(false);
        }
        list->setIconSize(QSize(ext, ext));
    }
    list->setVisible(ListMode(c));
    v.split->setVisible(!ListMode(c));
    ApplyColumns(c);
    SetFocusProxy(c);
    // A change of view can alter which text and icon column 0 gives, so the views have to read the
    // cells again.
    c.model->AllChanged();
    if (ListMode(c)) {
        list->doItemsLayout();
    }
}

void ArrangeIcons(Cnr& c) {
    if (ListMode(c) && V(c).Made()) {
        V(c).icons->doItemsLayout();
        V(c).icons->viewport()->update();
    }
}

// The background goes to the viewport alone, so the scroll bars and headers keep the application's
// look, while the text colour goes to the whole view. A colour the window does not set comes from
// the application's palette.
void ApplyColors(Cnr& c) {
    const QPalette app = QApplication::palette();
    const QColor back = WindowParamColor(c.hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX)
                            .value_or(app.color(QPalette::Base));
    const QColor fore = WindowParamColor(c.hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX)
                            .value_or(app.color(QPalette::Text));
    Views& v = V(c);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(v.icons), static_cast<QAbstractItemView*>(v.left),
          static_cast<QAbstractItemView*>(v.right)}) {
        if (view == nullptr) {
            break; // not made yet: they take the colours when they are
        }
        QPalette area = view->viewport()->palette();
        area.setColor(QPalette::Base, back);
        view->viewport()->setPalette(area);
        QPalette text = view->palette();
        text.setColor(QPalette::Text, fore);
        view->setPalette(text);
        view->viewport()->update();
    }
    if (v.Made()) {
        // The repaint the colours ask for comes before the views' own delayed layout, which
        // would then paint them again: a layout a sort or filter left pending runs now.
        const auto layOut = [&c](auto* view) {
            if (view->isVisibleTo(c.self)) {
                view->LayOutNow();
            }
        };
        layOut(v.icons);
        layOut(v.left);
        layOut(v.right);
    }
    char font[64] = {};
    // Asks for the container's own font only, not an inherited one. One byte of the zeroed buffer
    // is held back, so the name stays terminated. The else branch sets an empty QFont, which makes
    // the widget follow its parent again after a font has been removed.
    if (WinQueryPresParam(c.hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof font - 1, font,
                          QPF_NOINHERIT) > 0) {
        c.self->setFont(FontFromNameSize(font));
    } else {
        c.self->setFont(QFont());
    }
}

void Scroll(Cnr& c, bool vertical, LONG pixels, int pane) {
    Views& v = Widgets(c);
    QAbstractItemView* view = v.Main(c);
    // Vertical scrolling of a split view goes to the right pane, whose bar moves the left one with
    // it. Horizontal scrolling is separate for each pane and goes where the caller says.
    if (!ListMode(c) && (pane == 1 || vertical) && v.splitShown) {
        view = v.right;
    }
    QScrollBar* bar = vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
    // PM's vertical distances grow upwards; the view's downwards.
    bar->setValue(bar->value() + static_cast<int>(vertical ? -pixels : pixels));
}

// For a shown record this only tells the selection model; its signals lead to SelectionChanged and
// CurrentChanged, which set the flags and notify the owner. Flags set here as well would make
// those handlers see no change and stay silent.
void SelectRecord(Cnr& c, RECORDCORE* r, ULONG attr, bool on) {
    Views& v = V(c);
    const LONG row = HeadOf(r)->row;
    const bool shown = row >= 0 && static_cast<std::size_t>(row) < c.committed;
    if ((attr & CRA_SELECTED) != 0) {
        if (shown) {
            const Window* w = FindWindow(c.hwnd);
            // A container with neither of the two multiple-selection styles allows one selected
            // record, so selecting another clears the first. A window that cannot be found counts
            // as single selection.
            const bool single = w == nullptr || (w->style & (CCS_EXTENDSEL | CCS_MULTIPLESEL)) == 0;
            QItemSelectionModel::SelectionFlags flags =
                on ? (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                   : QItemSelectionModel::Deselect;
            v.selection->select(c.model->index(row, 0), flags | QItemSelectionModel::Rows);
        } else if (!on && (r->flRecordAttr & CRA_SELECTED) != 0) {
            r->flRecordAttr &= ~CRA_SELECTED;
            std::erase(c.selected, r);
            NOTIFYRECORDEMPHASIS nre{c.hwnd, r, CRA_SELECTED};
            NotifyOwner(c.hwnd, CN_EMPHASIS, MPFROMP(&nre));
        }
    }
    if ((attr & CRA_CURSORED) != 0 && shown) {
        if (on) {
            int column = 0;
            if (!ListMode(c)) {
                column = std::max(FirstVisibleColumn(c, 0), 0);
            }
            v.selection->setCurrentIndex(c.model->index(row, column),
                                         QItemSelectionModel::NoUpdate);
        } else if (c.cursored == r) {
            v.selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }
}

void RestoreEmphasis(Cnr& c) {
    Views& v = V(c);
    // Gathered in full before it is applied, because applying it runs SelectionChanged, which may
    // alter c.selected. Records that already carry the flag are skipped there, so the owner gets
    // no second notification for them.
    QItemSelection selection;
    for (RECORDCORE* r : c.selected) {
        const LONG row = HeadOf(r)->row;
        if (row >= 0 && static_cast<std::size_t>(row) < c.committed) {
            selection.select(c.model->index(row, 0),
                             c.model->index(row, c.model->columnCount() - 1));
        }
    }
    v.selection->select(selection, QItemSelectionModel::ClearAndSelect);
    RECORDCORE* cursored = c.cursored;
    // Cleared along with the flag below, because CurrentChanged ignores a record that already is
    // c.cursored. A record that no longer has a row does not get the cursor back, and c.cursored
    // then stays null.
    c.cursored = nullptr;
    if (cursored != nullptr) {
        cursored->flRecordAttr &= ~CRA_CURSORED;
        SelectRecord(c, cursored, CRA_CURSORED, true);
    }
}

bool RecordRect(Cnr& c, RECORDCORE* r, bool right, ULONG extent, RECTL* out) {
    // Needed even though CellOf makes the widgets too, because splitShown and the right pane are
    // read below.
    Views& v = Widgets(c);
    Cell cell = CellOf(c, r, nullptr);
    if (!ListMode(c) && right && v.splitShown) {
        const int column = FirstVisibleColumn(c, 1);
        if (column < 0 || HeadOf(r)->row < 0) {
            return false;
        }
        cell.view = v.right;
        cell.index = c.model->index(HeadOf(r)->row, column);
    }
    if (cell.view == nullptr || !cell.index.isValid()) {
        return false;
    }
    QRect rect = cell.view->visualRect(cell.index);
    if (!ListMode(c)) {
        // In the details view a record is as wide as its pane, so the single cell's rectangle
        // supplies only the top and the height.
        rect = QRect(0, rect.top(), cell.view->viewport()->width(), rect.height());
    } else if ((c.view & CV_ICON) != 0 && (extent & (CMA_ICON | CMA_TEXT)) != 0 &&
               (extent & (CMA_ICON | CMA_TEXT)) != (CMA_ICON | CMA_TEXT)) {
        // Asking for the icon or the text alone cuts the cell in two. With a 32-pixel icon the cut
        // is at 38, so a cell 76 high gives 38 for each part. Asking for both or neither gives the
        // whole cell.
        const int iconPart = IconExtent(c) + 6;
        rect = (extent & CMA_ICON) != 0 ? QRect(rect.left(), rect.top(), rect.width(), iconPart)
                                        : QRect(rect.left(), rect.top() + iconPart, rect.width(),
                                                std::max(1, rect.height() - iconPart));
    }
    *out = ToPm(c, InBase(c, cell.view, rect));
    return true;
}

std::vector<RECORDCORE*> RecordsInRect(Cnr& c, const RECTL& rect, bool complete) {
    std::vector<RECORDCORE*> found;
    Views& v = Widgets(c);
    QAbstractItemView* view = v.Main(c);
    if (view == nullptr) {
        return found;
    }
    const QRect area = ToQtRect(c.self->height(), rect);
    const QRect local(view->viewport()->mapFrom(c.self, area.topLeft()), area.size());
    // One visible column is enough to find the rows in the details view. If the left pane shows
    // none, no record is found.
    const int column = ListMode(c) ? 0 : FirstVisibleColumn(c, 0);
    if (column < 0) {
        return found;
    }
    const bool ordered = !ListMode(c) || (c.view & CV_ICON) != 0; // rows go down the view
    for (std::size_t row = 0; row < c.committed; ++row) {
        QRect r = view->visualRect(c.model->index(static_cast<int>(row), column));
        if (!ListMode(c)) {
            r = QRect(0, r.top(), view->viewport()->width(), r.height());
        }
        // Once a row starts below the area the later ones do too, which spares a long container a
        // full walk. The name and text views may wrap into further columns, where a later row can
        // be higher up, so they are walked to the end.
        if (ordered && r.top() > local.bottom()) {
            break;
        }
        // Complete asks for records that lie wholly inside the area; otherwise touching it is
        // enough.
        if (complete ? local.contains(r) : local.intersects(r)) {
            found.push_back(c.rows[row]);
        }
    }
    return found;
}

bool CellRect(Cnr& c, RECORDCORE* r, FIELDINFO* f, RECTL* out) {
    // Not a mere query: the cell is scrolled into view first, and that ends any open edit through
    // scrollContentsBy.
    const Cell cell = CellOf(c, r, f);
    if (cell.view == nullptr || !cell.index.isValid()) {
        return false;
    }
    cell.view->scrollTo(cell.index);
    if (!ListMode(c) && V(c).splitShown) {
        // The other pane follows the vertical scrolling at once.
        QTreeView* other = cell.pane == 1 ? V(c).left : V(c).right;
        QTreeView* own = cell.pane == 1 ? V(c).right : V(c).left;
        other->verticalScrollBar()->setValue(own->verticalScrollBar()->value());
    }
    *out = ToPm(c, InBase(c, cell.view, cell.view->visualRect(cell.index)));
    return true;
}

bool TitleRect(Cnr& c, const FIELDINFO* f, RECTL* out) {
    const int column = c.FieldIndex(f) + 1;
    // A column not in the container gives FieldIndex -1 and so 0 here. The list views have no
    // titles at all.
    if (column <= 0 || ListMode(c)) {
        return false;
    }
    Views& v = Widgets(c);
    for (int pane : {0, 1}) {
        if (ColumnHidden(c, pane, column)) {
            continue;
        }
        const QHeaderView* header = (pane == 1 ? v.right : v.left)->header();
        // Tested relative to the container, so the answer does not depend on the container itself
        // being shown, only on whether titles are switched on in this view.
        if (!header->isVisibleTo(c.self)) {
            return false;
        }
        // The section position already allows for horizontal scrolling, so a title scrolled out to
        // the left gets a negative x.
        const QRect r(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                      header->height());
        *out = ToPm(c, QRect(header->viewport()->mapTo(c.self, r.topLeft()), r.size()));
        return true;
    }
    return false;
}

RECORDCORE* RecordAt(Cnr& c, POINTL pt) {
    const QPoint at(pt.x, c.self->height() - 1 - pt.y);
    Views& v = Widgets(c);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(v.icons), static_cast<QAbstractItemView*>(v.left),
          static_cast<QAbstractItemView*>(v.right)}) {
        if (!view->isVisibleTo(c.self)) {
            continue;
        }
        const QPoint local = view->viewport()->mapFrom(c.self, at);
        if (!view->viewport()->rect().contains(local)) {
            continue;
        }
        const QModelIndex index = view->indexAt(local);
        if (index.isValid() && static_cast<std::size_t>(index.row()) < c.committed) {
            return c.rows[static_cast<std::size_t>(index.row())];
        }
        // The first visible view whose viewport contains the point settles the answer. Empty space
        // there means no record, and the remaining views are not asked.
        return nullptr;
    }
    return nullptr;
}

RECORDCORE* KeyboardRecord(Cnr& c) {
    // The record a keyboard command applies to: the cursored one if it is selected, else the
    // selected one that comes first in order, not the one selected first. Selected records with
    // orders 7, 2 and 5 give the one with 2; with no selection the result is null.
    if (c.cursored != nullptr && (c.cursored->flRecordAttr & CRA_SELECTED) != 0) {
        return c.cursored;
    }
    RECORDCORE* best = nullptr;
    for (RECORDCORE* r : c.selected) {
        if (best == nullptr || HeadOf(r)->order < HeadOf(best)->order) {
            best = r;
        }
    }
    return best;
}

// --- editing -----------------------------------------------------------------------------

namespace {

// The edit window's subclass: the keys and the focus change that end editing. The MLE's own
// procedure is kept in its window word.
MRESULT EditProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const auto previous = reinterpret_cast<PFNWP>(WinQueryWindowPtr(hwnd, QWL_USER));
    // The word is still empty between BeginEdit's subclassing call and its storing of the old
    // procedure; messages in that gap get default handling.
    if (previous == nullptr) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    Cnr* c = CnrOf(WinQueryWindow(hwnd, QW_PARENT));
    // Keys and focus count only for the window the container is editing in now. EndEdit empties
    // c.edit before it destroys the window, so the last messages go straight to the MLE.
    if (c == nullptr || c->edit.mle != hwnd) {
        return previous(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        // Only the plain key, going down, ends the edit. With Shift, Ctrl or Alt held, Enter and
        // Tab go on to the MLE.
        if ((fs & KC_VIRTUALKEY) != 0 && (fs & KC_KEYUP) == 0 &&
            (fs & (KC_CTRL | KC_ALT | KC_SHIFT)) == 0) {
            if (vk == VK_NEWLINE || vk == VK_ENTER || vk == VK_TAB) {
                EndEdit(*c, true);
                // EndEdit has normally destroyed the window by now, so the key must not be passed
                // on to the MLE's procedure.
                return MRFROMLONG(TRUE);
            }
            if (vk == VK_ESC) {
                EndEdit(*c, false);
                return MRFROMLONG(TRUE);
            }
        }
        return previous(hwnd, msg, mp1, mp2);
    }
    case WM_SETFOCUS: {
        // The MLE handles the change first. The container is then looked up afresh, because that
        // handling may have ended the edit or removed the container. A zero in mp2 means the focus
        // is leaving, and leaving commits.
        const MRESULT r = previous(hwnd, msg, mp1, mp2);
        if (LONGFROMMP(mp2) == 0) {
            if (Cnr* again = CnrOf(WinQueryWindow(hwnd, QW_PARENT));
                again != nullptr && again->edit.mle == hwnd) {
                EndEdit(*again, true);
            }
        }
        return r;
    }
    case WM_DESTROY:
        // EndEdit sets ending itself and tidies up on its own. Otherwise the state is reset here,
        // so that no handle of a dead window stays behind.
        if (!c->edit.ending) {
            c->edit = Edit{}; // destroyed by someone else: editing just stops
        }
        return previous(hwnd, msg, mp1, mp2);
    default:
        return previous(hwnd, msg, mp1, mp2);
    }
}

void StartEditAt(Cnr& c, const QModelIndex& index) {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= c.committed) {
        return;
    }
    RECORDCORE* r = c.rows[static_cast<std::size_t>(index.row())];
    if (ListMode(c)) {
        BeginEdit(c, r, nullptr);
        return;
    }
    // The cell asked for; for no column yet, or a column that shows no text (an icon, where
    // a record chosen from the keyboard has its cursor), the first text column that can be
    // edited, in the left pane first: the record's name.
    FIELDINFO* f =
        index.column() > 0 ? c.fields[static_cast<std::size_t>(index.column()) - 1] : nullptr;
    // A text column that is read-only is kept as it is and then opens nothing. The search for
    // another column is for cells that hold no text.
    if (f == nullptr || (f->flData & CFA_TYPEMASK) != CFA_STRING) {
        f = nullptr;
        for (int pane : {0, 1}) {
            for (int col = 1; f == nullptr && col <= static_cast<int>(c.fields.size()); ++col) {
                FIELDINFO* candidate = c.fields[static_cast<std::size_t>(col) - 1];
                if (!ColumnHidden(c, pane, col) && Editable(candidate)) {
                    f = candidate;
                }
            }
        }
    }
    if (f != nullptr && Editable(f)) {
        BeginEdit(c, r, f);
    }
}

} // namespace

bool BeginEdit(Cnr& c, RECORDCORE* r, FIELDINFO* f) {
    // A column must be named in the details view and must not be in a list view. Records that are
    // read-only or have no row are refused as well.
    if (ReadOnlyContainer(c) || (r->flRecordAttr & CRA_RECORDREADONLY) != 0 || HeadOf(r)->row < 0 ||
        ListMode(c) != (f == nullptr)) {
        return false;
    }
    PSZ* slot = nullptr;
    if (f != nullptr) {
        const ULONG bytes = c.RecordBytes(r);
        // The same bounds test as in ReadAt, made before the slot's address is formed, since the
        // owner and this function both read through it later.
        if (!Editable(f) || f->offStruct > bytes || bytes - f->offStruct < sizeof(PSZ)) {
            return false;
        }
        slot = reinterpret_cast<PSZ*>(reinterpret_cast<unsigned char*>(r) + f->offStruct);
    } else {
        slot = OwnTextSlot(c, r);
    }
    if (c.edit.mle != NULLHANDLE) {
        // One edit at a time: an open one is committed before the next begins.
        EndEdit(c, true);
    }
    const HWND hwnd = c.hwnd;
    RECTL cell;
    // Scrolls the cell into view before the edit window exists; scrolling afterwards would close
    // it again.
    if (!CellRect(c, r, f, &cell)) {
        return false;
    }
    const Window* w = FindWindow(hwnd);
    QRect rect = ToQtRect(c.self->height(), cell);
    const int line = c.self->fontMetrics().height();
    if ((c.view & (CV_ICON | CV_DETAIL)) == CV_ICON) {
        // In the icon view the edit window covers the text below the icon and is at least two
        // lines high. A cell 76 high with a 32-pixel icon leaves 40; a font 15 high asks for 42,
        // so it becomes 42.
        const int iconPart = IconExtent(c) + 4;
        rect = QRect(rect.left(), rect.top() + iconPart, rect.width(),
                     std::max(rect.height() - iconPart, 2 * line + 12));
    } else {
        // Elsewhere the window is centred on the row and may stand out above and below it: a row
        // 21 high with a font 15 high gets a window of 27. It is at least 60 wide, so that a
        // narrow column stays usable.
        const int height = std::max(rect.height(), line + 12);
        rect =
            QRect(rect.left(), rect.center().y() - height / 2, std::max(rect.width(), 60), height);
    }
    const Cell where = CellOf(c, r, f);
    const ULONG pane = ListMode(c) ? w->id : where.pane == 1 ? CID_RIGHTDVWND : CID_LEFTDVWND;
    CNREDITDATA begin{sizeof(CNREDITDATA),
                      hwnd,
                      r,
                      f,
                      slot,
                      *slot != nullptr ? static_cast<ULONG>(std::strlen(*slot)) : 0,
                      pane};
    NotifyOwner(hwnd, CN_BEGINEDIT, MPFROMP(&begin));
    Cnr* again = CnrOf(hwnd);
    // The owner may have destroyed the container or removed or hidden the record while handling
    // the notification. The address is compared first, before anything is read through c.
    if (again != &c || !c.Inserted(r) || HeadOf(r)->row < 0) {
        return false;
    }
    const RECTL at = FromQtRect(c.self->height(), rect);
    const ULONG style = WS_VISIBLE | MLS_BORDER | (ListMode(c) ? MLS_WORDWRAP : 0);
    // The slot is read again here, so a text the owner replaced during CN_BEGINEDIT is the one
    // that appears. The container is made the parent because EditProc finds its way back through
    // QW_PARENT.
    const HWND mle = WinCreateWindow(hwnd, WC_MLE, *slot != nullptr ? *slot : "", style, at.xLeft,
                                     at.yBottom, at.xRight - at.xLeft, at.yTop - at.yBottom, hwnd,
                                     HWND_TOP, CID_MLE, nullptr, nullptr);
    if (mle == NULLHANDLE) {
        return false;
    }
    // The editor shows the same text as the cell, so for a secret column its widget is marked too.
    if (f != nullptr && (f->flData & CFA_SECRET) != 0) {
        if (const Window* editor = FindWindow(mle)) {
            MarkSecret(editor->widget);
        }
    }
    ++c.editStarts;
    // Filled in before the subclassing, so that EditProc recognises the window from its first
    // message on.
    c.edit = Edit{mle, r, f, slot, pane, nullptr, false};
    c.edit.previous = WinSubclassWindow(mle, EditProc);
    WinSetWindowPtr(mle, QWL_USER, reinterpret_cast<PVOID>(c.edit.previous));
    const LONG length = WinQueryWindowTextLength(mle);
    // The whole text is selected, so that typing replaces it.
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(static_cast<ULONG>(length)));
    WinSetFocus(HWND_DESKTOP, mle);
    return true;
}

void EndEdit(Cnr& c, bool commit) {
    // Also stops re-entry: if the owner takes the focus while handling CN_ENDEDIT, EditProc asks
    // to end the same edit again.
    if (c.edit.mle == NULLHANDLE || c.edit.ending) {
        return;
    }
    c.edit.ending = true;
    const HWND hwnd = c.hwnd;
    const HWND mle = c.edit.mle;
    RECORDCORE* r = c.edit.record;
    // Noted now, because the notification or the destruction below may move the focus.
    const bool hadFocus = WinQueryFocus(HWND_DESKTOP) == mle;
    const ULONG pane = c.edit.pane;
    if (commit) {
        CNREDITDATA done{
            sizeof(CNREDITDATA), hwnd,        r,
            c.edit.field,        c.edit.slot, static_cast<ULONG>(WinQueryWindowTextLength(mle)),
            c.edit.pane};
        // Sent while the edit window still exists, so that the owner can fetch the new text from
        // it. Nothing here stores the text in the slot; that is left to the owner. A cancelled
        // edit sends no notification.
        NotifyOwner(hwnd, CN_ENDEDIT, MPFROMP(&done));
    }
    Cnr* again = CnrOf(hwnd);
    if (again != &c) {
        return;
    }
    c.edit = Edit{};
    // Stays set while the window is torn down, and is cleared only when it is gone, so that the
    // next edit can begin and end normally.
    c.edit.ending = true;
    WinDestroyWindow(mle);
    c.edit.ending = false;
    // The owner may have removed the record in its handler, so it is checked before its head is
    // read.
    if (c.Inserted(r)) {
        c.model->RowsChanged(HeadOf(r)->row, HeadOf(r)->row);
    }
    if (hadFocus) {
        // The focus returns to the pane that was edited, but only if the editor had it: an edit
        // ended by a click elsewhere leaves the focus there.
        QAbstractItemView* view = pane == CID_RIGHTDVWND ? Widgets(c).right : Widgets(c).Main(c);
        view->setFocus(Qt::OtherFocusReason);
    }
}

// --- making the views --------------------------------------------------------------------

CnrBase::CnrBase(QWidget* parent) : QWidget(parent) {
    // The container takes no focus itself; SetFocusProxy passes it to the view in use.
    setFocusPolicy(Qt::NoFocus);
}

CnrBase::~CnrBase() {
    // The views and the model refer to the state: they go first.
    const QObjectList kids = children();
    // Walks a copy, because each deleted child removes itself from the parent's own list.
    for (QObject* kid : kids) {
        delete kid;
    }
}

void CnrBase::resizeEvent(QResizeEvent*) {
    if (cnr.views == nullptr || !cnr.views->Made()) {
        return;
    }
    if (cnr.edit.mle != NULLHANDLE) {
        // The cells are about to move under the edit window, so the edit is committed while the
        // old geometry still holds.
        EndEdit(cnr, true);
    }
    Views& v = *cnr.views;
    v.icons->setGeometry(rect());
    v.split->setGeometry(rect());
    ApplySplit(cnr);
}

void CnrBase::showEvent(QShowEvent*) {
    if (cnr.views != nullptr) {
        Widgets(cnr);
    }
}

namespace {

void Emphasis(Cnr& c, RECORDCORE* r, ULONG attr) {
    NOTIFYRECORDEMPHASIS nre{c.hwnd, r, attr};
    NotifyOwner(c.hwnd, CN_EMPHASIS, MPFROMP(&nre));
}

// Works in two passes: first all flags and c.selected are brought up to date, then the owner is
// notified record by record. At the first notification it can already query the final selection.
void SelectionChanged(Cnr& c, const QItemSelection& on, const QItemSelection& off) {
    RouteScope scope;
    std::vector<RECORDCORE*> changed;
    for (const QItemSelectionRange& range : off) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (static_cast<std::size_t>(row) >= c.rows.size()) {
                continue;
            }
            RECORDCORE* r = c.rows[static_cast<std::size_t>(row)];
            // The flag guards against counting a record twice when ranges overlap. The selection
            // model is asked as well, since a row named in the deselected part may still be
            // selected.
            if ((r->flRecordAttr & CRA_SELECTED) != 0 &&
                !c.views->selection->isSelected(c.model->index(row, 0))) {
                r->flRecordAttr &= ~CRA_SELECTED;
                std::erase(c.selected, r);
                changed.push_back(r);
            }
        }
    }
    for (const QItemSelectionRange& range : on) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (static_cast<std::size_t>(row) >= c.rows.size()) {
                continue;
            }
            RECORDCORE* r = c.rows[static_cast<std::size_t>(row)];
            if ((r->flRecordAttr & CRA_SELECTED) == 0) {
                r->flRecordAttr |= CRA_SELECTED;
                c.selected.push_back(r);
                changed.push_back(r);
            }
        }
    }
    const HWND hwnd = c.hwnd;
    for (RECORDCORE* r : changed) {
        // A handler may destroy the container, after which the remaining records must not be
        // touched.
        if (CnrOf(hwnd) != &c) {
            return;
        }
        Emphasis(c, r, CRA_SELECTED);
    }
}

void CurrentChanged(Cnr& c, const QModelIndex& now) {
    RouteScope scope;
    RECORDCORE* r = now.isValid() && static_cast<std::size_t>(now.row()) < c.rows.size()
                        ? c.rows[static_cast<std::size_t>(now.row())]
                        : nullptr;
    // Moving between cells of one row changes the index but not the record, and goes unreported.
    if (r == c.cursored) {
        return;
    }
    if (c.cursored != nullptr) {
        c.cursored->flRecordAttr &= ~CRA_CURSORED;
    }
    c.cursored = r;
    if (r != nullptr) {
        r->flRecordAttr |= CRA_CURSORED;
        Emphasis(c, r, CRA_CURSORED);
    }
}

template <class View>
void SetUp(View* view, Cnr& c, Delegate* delegate) {
    view->hwnd = c.hwnd;
    view->setItemDelegate(delegate);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    const Window* w = FindWindow(c.hwnd);
    const ULONG style = w != nullptr ? w->style : 0;
    // If both styles are set, multiple selection wins over extended selection.
    view->setSelectionMode((style & CCS_MULTIPLESEL) != 0 ? QAbstractItemView::MultiSelection
                           : (style & CCS_EXTENDSEL) != 0 ? QAbstractItemView::ExtendedSelection
                                                          : QAbstractItemView::SingleSelection);
    // Limited to the triggers CnrView::edit handles. A double click is absent because it means
    // CN_ENTER, not editing.
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    // Scroll adds pixels to the bars' values, so the bars must count in pixels and not in rows or
    // columns.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

} // namespace

// Makes the parts that work without widgets: state, model, delegate and selection. They are
// children of the base and go with it. The two signals run inside Guarded because the handlers
// call the owner's code from within Qt.
void MakeViews(CnrBase& base) {
    Cnr& c = base.cnr;
    c.self = &base;
    auto* v = new Views;
    c.views = v;
    c.model = new Model(c, &base);
    v->delegate = new Delegate(c, &base);
    v->selection = new QItemSelectionModel(c.model, &base);
    Cnr* cp = &c;
    v->connections.push_back(
        QObject::connect(v->selection, &QItemSelectionModel::selectionChanged,
                         [cp](const QItemSelection& on, const QItemSelection& off) {
                             Guarded([&] { SelectionChanged(*cp, on, off); });
                         }));
    v->connections.push_back(QObject::connect(v->selection, &QItemSelectionModel::currentChanged,
                                              [cp](const QModelIndex& now, const QModelIndex&) {
                                                  Guarded([&] { CurrentChanged(*cp, now); });
                                              }));
    ApplyView(c);
    ApplyColors(c);
}

namespace {

void MakeWidgets(Cnr& c) {
    Views* v = c.views;
    QWidget& base = *c.self;
    v->icons = new ListView(c, &base);
    v->icons->setViewMode(QListView::ListMode);
    v->icons->setMovement(QListView::Static);
    v->icons->setResizeMode(QListView::Adjust);
    v->icons->setUniformItemSizes(true);
    v->icons->setLayoutMode(QListView::SinglePass);

    v->split = new QSplitter(Qt::Horizontal, &base);
    // Neither pane can be dragged shut, in keeping with the one pixel ApplySplit leaves to each.
    v->split->setChildrenCollapsible(false);
    v->left = new TreeView(c, v->split);
    v->right = new TreeView(c, v->split);
    v->icons->setObjectName(QStringLiteral("icon view"));
    v->left->setObjectName(QStringLiteral("left pane"));
    v->right->setObjectName(QStringLiteral("right pane"));
    v->split->addWidget(v->left);
    v->split->addWidget(v->right);
    v->split->setStretchFactor(0, 0);
    // When the window widens, the right pane takes the extra width and the left one keeps its own.
    v->split->setStretchFactor(1, 1);
    for (TreeView* tree : {v->left, v->right}) {
        tree->setHeader(new Header(c, tree));
        tree->setRootIsDecorated(false);
        tree->setItemsExpandable(false);
        tree->setUniformRowHeights(true);
        tree->setIndentation(0);
        tree->setAllColumnsShowFocus(true);
        // A click on a title asks the owner to sort by that column.
        tree->header()->setSectionsClickable(true);
        tree->header()->setSortIndicatorShown(false);
        tree->header()->setSectionsMovable(false);
        tree->header()->setSectionResizeMode(QHeaderView::Interactive);
        tree->header()->setStretchLastSection(true);
        tree->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(v->icons), static_cast<QAbstractItemView*>(v->left),
          static_cast<QAbstractItemView*>(v->right)}) {
        view->setModel(c.model);
    }
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(v->icons), static_cast<QAbstractItemView*>(v->left),
          static_cast<QAbstractItemView*>(v->right)}) {
        // setModel gave each view a selection model of its own, so the shared one can be set only
        // afterwards. Qt does not delete the replaced one, hence the delete. Sharing keeps
        // selection and cursor the same in all three views.
        QItemSelectionModel* old = view->selectionModel();
        view->setSelectionModel(v->selection);
        delete old;
    }
    SetUp(v->icons, c, v->delegate);
    SetUp(v->left, c, v->delegate);
    SetUp(v->right, c, v->delegate);

    Cnr* cp = &c;
    const HWND hwnd = c.hwnd;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(v->icons), static_cast<QAbstractItemView*>(v->left),
          static_cast<QAbstractItemView*>(v->right)}) {
        v->connections.push_back(QObject::connect(
            view, &QAbstractItemView::doubleClicked, [cp, hwnd](const QModelIndex& i) {
                // The handle is looked up before cp is read, as the container may be gone by the
                // time the signal arrives.
                if (CnrOf(hwnd) != cp || static_cast<std::size_t>(i.row()) >= cp->rows.size()) {
                    return;
                }
                RouteScope scope;
                NOTIFYRECORDENTER nre{hwnd, FALSE, cp->rows[static_cast<std::size_t>(i.row())]};
                Guarded([&] { NotifyOwner(hwnd, CN_ENTER, MPFROMP(&nre)); });
            }));
    }
    for (TreeView* tree : {v->left, v->right}) {
        v->connections.push_back(
            QObject::connect(tree->header(), &QHeaderView::sectionClicked, [cp, hwnd](int logical) {
                if (CnrOf(hwnd) != cp || logical < 1 ||
                    static_cast<std::size_t>(logical) > cp->fields.size()) {
                    return;
                }
                RouteScope scope;
                Guarded([&] {
                    NotifyOwner(hwnd, CN_COLUMNTITLE,
                                MPFROMP(cp->fields[static_cast<std::size_t>(logical) - 1]));
                });
                // The arrow is the owner's to set; the header's own click would have moved it.
                if (CnrOf(hwnd) == cp) {
                    ApplySortColumn(*cp);
                }
            }));
    }
    // The panes scroll up and down together.
    QScrollBar* leftBar = v->left->verticalScrollBar();
    QScrollBar* rightBar = v->right->verticalScrollBar();
    // The two connections do not chase each other: a scroll bar set to the value it already has
    // emits nothing.
    v->connections.push_back(
        QObject::connect(rightBar, &QScrollBar::valueChanged, leftBar, &QScrollBar::setValue));
    v->connections.push_back(
        QObject::connect(leftBar, &QScrollBar::valueChanged, rightBar, &QScrollBar::setValue));
    v->connections.push_back(
        QObject::connect(v->split, &QSplitter::splitterMoved, [cp](int pos, int) {
            if (!cp->views->placingSplit) {
                cp->split = pos;
            }
        }));
    v->split->hide();
    v->icons->setGeometry(base.rect());
    v->split->setGeometry(base.rect());
    // Comes last, because it applies the current view, columns and split to widgets that must all
    // exist and have their model.
    ApplyView(c);
    ApplyColors(c);
}

} // namespace

void DestroyViews(Cnr& c) {
    if (c.views == nullptr) {
        return;
    }
    // The handlers hold a bare pointer to the container and read its views, so they are cut off
    // first. The widgets are children of the base and are deleted with it, not here. A second call
    // finds views null and does nothing.
    for (const QMetaObject::Connection& connection : c.views->connections) {
        QObject::disconnect(connection);
    }
    delete c.views;
    c.views = nullptr;
}

} // namespace pm::detail::cnr

namespace pm::detail {

bool ContainerCellRect(HWND hwnd, const RECORDCORE* record, const FIELDINFO* column, RECTL* rect) {
    cnr::Cnr* c = cnr::CnrOf(hwnd);
    auto* r = const_cast<RECORDCORE*>(record);
    auto* f = const_cast<FIELDINFO*>(column);
    // Both pointers come from outside this namespace, so record and column are looked up in the
    // container before their members are used. A null column is allowed and means the first
    // visible one, or the record's own cell in a list view.
    if (c == nullptr || !c->Inserted(r) || (f != nullptr && c->FieldIndex(f) < 0)) {
        return false;
    }
    // Must precede the lookup: CellOf takes the row from the record's head and rejects one at or
    // past committed.
    c->Flush();
    return cnr::CellRect(*c, r, f, rect);
}

bool ContainerTitleRect(HWND hwnd, const FIELDINFO* column, RECTL* rect) {
    cnr::Cnr* c = cnr::CnrOf(hwnd);
    // A column that is not in this container needs no test here, as TitleRect finds no index for
    // it and returns false.
    if (c == nullptr || column == nullptr || rect == nullptr) {
        return false;
    }
    return cnr::TitleRect(*c, column, rect);
}

} // namespace pm::detail
