#pragma once

// The container's inside, shared by its records and messages (container.cpp) and its model,
// views and editing (cnrview.cpp).

#include "pm/container.h"
#include "pm/detail/core.h"

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <vector>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QSplitter;
class QTreeView;

namespace pm::detail::cnr {

// One CM_ALLOCRECORD's memory: this header, then `count` slots of `stride` bytes, each a Head
// followed by the record.
struct Chunk {
    std::size_t index = 0; // in Cnr::chunks
    std::size_t count = 0;
    std::size_t live = 0;
    std::size_t stride = 0;
    ULONG recordBytes = 0; // the container's part and the application's extra bytes
};

constexpr ULONG kLiveMagic = 0x43565243;

// In front of every record the container allocates.
struct Head {
    ULONG magic = 0;
    ULONG inserted = 0;
    HWND owner = NULLHANDLE;
    ULONG order = 0; // position in the item order while inserted
    Chunk* chunk = nullptr;
    LONG row = -1;  // row of the model while shown, else -1
    ULONG mark = 0; // scratch of one message (the records CM_SETRECORDORDER has seen), else 0
};
static_assert(sizeof(Head) % 16 == 0);

inline RECORDCORE* RecordOf(Head* h) {
    return reinterpret_cast<RECORDCORE*>(reinterpret_cast<unsigned char*>(h) + sizeof(Head));
}
inline Head* HeadOf(const RECORDCORE* r) {
    return reinterpret_cast<Head*>(
        const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(r) - sizeof(Head)));
}

struct Edit {
    HWND mle = NULLHANDLE;
    RECORDCORE* record = nullptr;
    FIELDINFO* field = nullptr;
    PSZ* slot = nullptr;
    ULONG pane = 0;
    PFNWP previous = nullptr;
    bool ending = false;
};

class Model;
class Views;

// The container's state.
struct Cnr {
    HWND hwnd = NULLHANDLE;
    QWidget* self = nullptr;            // the window's widget
    const Window* window = nullptr;     // its record, for the style
    bool miniRecords = false;           // CCS_MINIRECORDCORE
    std::vector<RECORDCORE*> order;     // every inserted record, in item order
    std::vector<RECORDCORE*> rows;      // the ones shown (not filtered), in item order
    std::vector<RECORDCORE*> spareRows; // CM_FILTER's room for the next rows
    std::size_t committed = 0;          // rows the model has announced to the views
    bool flushPosted = false;
    bool inCallback = false;                 // a sort or filter function runs
    std::vector<FIELDINFO*> fields;          // inserted columns, in order
    std::vector<FIELDINFO*> allocatedFields; // every column allocated and not freed
    std::vector<Chunk*> chunks;
    std::vector<RECORDCORE*> selected; // records with CRA_SELECTED
    std::vector<RECORDCORE*> batch;    // the records one CM_INSERTRECORD inserts
    RECORDCORE* cursored = nullptr;
    ULONG view = CV_ICON;
    FIELDINFO* lastLeft = nullptr;
    LONG split = -1;
    SIZEL iconSize{0, 0};
    Edit edit;
    unsigned editStarts = 0;         // edit windows opened so far
    QString emptyText;               // CM_SETEMPTYTEXT
    FIELDINFO* sortColumn = nullptr; // CM_SETSORTCOLUMN
    bool sortDescending = false;
    Model* model = nullptr;
    Views* views = nullptr;

    bool Valid(const RECORDCORE* r) const;    // allocated by this container and not freed
    bool Inserted(const RECORDCORE* r) const; // and in it now
    ULONG RecordBytes(const RECORDCORE* r) const;
    // Announces appended rows the views do not know yet.
    void Flush();
    void PostFlush();
    int FieldIndex(const FIELDINFO* f) const; // -1 when not inserted
};

class Model : public QAbstractTableModel {
public:
    explicit Model(Cnr& c, QObject* parent) : QAbstractTableModel(parent), c_(c) {}
    // Without the virtual row and column counts: the views ask for every row as they lay out.
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // What the container does to its rows, with the notifications the views need.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsertRows(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void EndInsertRows() { endInsertRows(); }
    void BeginRemoveRows(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void EndRemoveRows() { endRemoveRows(); }
    void BeginInsertColumns(int first, int last) { beginInsertColumns(QModelIndex(), first, last); }
    void EndInsertColumns() { endInsertColumns(); }
    void BeginRemoveColumns(int first, int last) { beginRemoveColumns(QModelIndex(), first, last); }
    void EndRemoveColumns() { endRemoveColumns(); }
    // Rows rebuilt in another order or with other members: the views keep their selection and
    // current record where those still show.
    void BeginRelayout();
    void EndRelayout();
    void RowsChanged(int first, int last);
    void AllChanged();

private:
    Cnr& c_;
    std::vector<RECORDCORE*> persistentRecords_;
    QModelIndexList persistent_;
};

// The widget of the container's window.
class CnrBase : public QWidget {
public:
    explicit CnrBase(QWidget* parent);
    ~CnrBase() override;
    CnrBase(const CnrBase&) = delete;
    CnrBase& operator=(const CnrBase&) = delete;
    Cnr cnr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

// The model's views and what they do for the messages. The selection lives from the start;
// the widgets come when the container first shows, or when a message asks about them.
void MakeViews(CnrBase& base);
// Shows the view the attributes ask for, with its columns, titles and split.
void ApplyView(Cnr& c);
// The column layout changed (columns inserted, removed, their flags or the split).
void ApplyColumns(Cnr& c);
void ApplyColors(Cnr& c);
// The sort arrow in the title of the pane that shows the column; the empty text redrawn.
void ApplySortColumn(Cnr& c);
void RedrawViews(Cnr& c);
void ArrangeIcons(Cnr& c);
void Scroll(Cnr& c, bool vertical, LONG pixels, int pane);
void SelectRecord(Cnr& c, RECORDCORE* r, ULONG attr, bool on);
// The views show the selection and cursor the records say they have (after a reset).
void RestoreEmphasis(Cnr& c);
// The record's rectangle in the container's PM coordinates.
bool RecordRect(Cnr& c, RECORDCORE* r, bool right, ULONG extent, RECTL* out);
// The shown records whose rectangles meet the one given, in item order.
std::vector<RECORDCORE*> RecordsInRect(Cnr& c, const RECTL& rect, bool complete);
// The cell of a record (column null: the record's own text, or the details view's first
// column), scrolled into view; in the container's PM coordinates.
bool CellRect(Cnr& c, RECORDCORE* r, FIELDINFO* f, RECTL* out);
// The title of a column in the details view's pane that shows it; false when none does.
bool TitleRect(Cnr& c, const FIELDINFO* f, RECTL* out);
bool BeginEdit(Cnr& c, RECORDCORE* r, FIELDINFO* f);
void EndEdit(Cnr& c, bool commit);
// The record under a point of the container (PM coordinates), or null.
RECORDCORE* RecordAt(Cnr& c, POINTL pt);
// The record a keyboard request means: the cursored one if selected, else the first selected.
RECORDCORE* KeyboardRecord(Cnr& c);
void DestroyViews(Cnr& c);

Cnr* CnrOf(HWND hwnd);

} // namespace pm::detail::cnr

namespace pm::detail {
void RegisterContainerClass();
}
