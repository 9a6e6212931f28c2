// The container's records, columns and messages. The records' memory is the container's;
// the model (cnrview.cpp) shows `rows`, the records that pass the filter, in item order.

#include "pm/detail/cnr.h"
#include "pm/detail/control.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pm::detail::cnr {

namespace {

// Answers the messages of a container window: CnrProc finds the Cnr of the window and passes the
// work to a handler. `order` lists the inserted records and `rows` the shown ones, and each
// record's head stores its place in both, so lists and heads must change together. Changes to rows
// or columns are bracketed by the model's Begin and End calls, which lets the views follow.
// Appended rows may reach the views later, through Flush, with `committed` counting the rows
// already announced; other row changes flush first. While a sort or filter callback runs,
// `inCallback` makes inserts, removals, sorts and filters refuse.
constexpr std::size_t kChunkHeader = (sizeof(Chunk) + 15) / 16 * 16;

// A chunk is one block: its header, rounded up to a multiple of 16, then `count` slots of `stride`
// bytes, each a Head followed by its record. With both sizes multiples of 16, every slot keeps the
// alignment of the block.
Head* SlotOf(Chunk* chunk, std::size_t i) {
    return reinterpret_cast<Head*>(reinterpret_cast<unsigned char*>(chunk) + kChunkHeader +
                                   i * chunk->stride);
}

// Some pointer parameters carry either a record or a position constant such as CMA_FIRST. The
// comparison is on the bare value, so nothing is read through the pointer.
bool IsPosition(const void* p, ULONG value) {
    return reinterpret_cast<ULONG_PTR>(p) == value;
}

// Restores the rule that a head's `order` is the record's index in c.order. Places before `from`
// must be right already, so callers pass the lowest index they disturbed.
void Renumber(Cnr& c, std::size_t from) {
    for (std::size_t i = from; i < c.order.size(); ++i) {
        HeadOf(c.order[i])->order = static_cast<ULONG>(i);
    }
}

void RenumberRows(Cnr& c, std::size_t from) {
    for (std::size_t i = from; i < c.rows.size(); ++i) {
        HeadOf(c.rows[i])->row = static_cast<LONG>(i);
    }
}

// `rows` is a subset of `order` without repeats, so equal sizes mean that no record is hidden.
bool AllShown(const Cnr& c) {
    return c.rows.size() == c.order.size();
}

// --- records ----------------------------------------------------------------------------

MRESULT AllocRecords(Cnr& c, ULONG extra, ULONG count) {
    // The limit on `extra` keeps the record size within a ULONG, which is how the chunk stores it.
    // An empty request gets null, since there would be no first record to return.
    if (count == 0 || extra > 0x10000000) {
        return nullptr;
    }
    const ULONG own = c.miniRecords ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE);
    const std::size_t bytes = static_cast<std::size_t>(own) + extra;
    // Rounds head and record up to a multiple of 16: a sum of 100 gives 115 / 16 = 7, so a stride
    // of 112.
    const std::size_t stride = (sizeof(Head) + bytes + 15) / 16 * 16;
    // The zeroed memory is relied on: the heads start with `inserted` and `mark` at 0, and the
    // last record's next pointer is null, which ends the chain.
    void* memory = std::calloc(1, kChunkHeader + stride * count);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* chunk = new (memory) Chunk;
    chunk->count = count;
    chunk->live = count;
    chunk->stride = stride;
    chunk->recordBytes = static_cast<ULONG>(bytes);
    // The chunk remembers its own index in c.chunks, so that ReleaseChunk can take it out without
    // a search.
    chunk->index = c.chunks.size();
    c.chunks.push_back(chunk);
    RECORDCORE* previous = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        Head* h = SlotOf(chunk, i);
        h->magic = kLiveMagic;
        h->owner = c.hwnd;
        h->chunk = chunk;
        // Zero would be a real row, so a record that is not shown needs -1.
        h->row = -1;
        RECORDCORE* r = RecordOf(h);
        // `cb` is the size of the plain record structure only; the size with the caller's extra
        // bytes is in the chunk's `recordBytes`.
        r->cb = own;
        if (previous != nullptr) {
            previous->preccNextRecord = r;
        }
        previous = r;
    }
    return MRFROMP(RecordOf(SlotOf(chunk, 0)));
}

// Takes the chunk out in constant time: the last chunk moves into its place and learns its new
// index. The order of c.chunks therefore means nothing. When the chunk is itself the last, the
// move changes nothing and the pop removes it.
void ReleaseChunk(Cnr& c, Chunk* chunk) {
    Chunk* last = c.chunks.back();
    c.chunks[chunk->index] = last;
    last->index = chunk->index;
    c.chunks.pop_back();
    chunk->~Chunk();
    std::free(chunk);
}

// A single record cannot be given back to the heap, as it shares its block with the others of its
// allocation. It is only made invalid by clearing its magic, and the block goes when its last live
// record does. The record must be out of `order`, `rows` and the selection by then.
void Free(Cnr& c, RECORDCORE* r) {
    Head* h = HeadOf(r);
    h->magic = 0;
    Chunk* chunk = h->chunk;
    if (--chunk->live == 0) {
        ReleaseChunk(c, chunk);
    }
}

// Clears the container's own notes of the emphasis without telling the views. It is for records
// that are leaving or whose rows the views have already dropped; SelectRecord is used elsewhere.
void Unselect(Cnr& c, RECORDCORE* r) {
    r->flRecordAttr &= ~(CRA_SELECTED | CRA_CURSORED | CRA_FILTERED);
    std::erase(c.selected, r);
    if (c.cursored == r) {
        c.cursored = nullptr;
    }
}

// Where a record inserted at `at` in the item order goes among the shown rows.
std::size_t RowFor(const Cnr& c, std::size_t at) {
    if (AllShown(c)) {
        return at;
    }
    // Looks backwards for the nearest shown record and goes right after it. With order A B C D and
    // only A and D shown, an insert at 3 passes over C and B, finds A in row 0 and returns 1. If
    // nothing before it is shown, the row is 0.
    for (std::size_t i = at; i > 0; --i) {
        const LONG row = HeadOf(c.order[i - 1])->row;
        if (row >= 0) {
            return static_cast<std::size_t>(row) + 1;
        }
    }
    return 0;
}

// Inserts a chain of `cRecordsInsert` records, linked by preccNextRecord, and returns the new
// total, or 0 on failure. Everything is checked before the lists change, so a failed insert leaves
// the container as it was. New records are shown even while a filter is in force; the next Filter
// call judges them.
MRESULT Insert(Cnr& c, RECORDCORE* first, const RECORDINSERT* ri) {
    const MRESULT failed = MRFROMLONG(0);
    if (ri == nullptr || ri->cRecordsInsert == 0 || c.inCallback || ri->pRecordParent != nullptr) {
        return failed;
    }
    std::size_t at = c.order.size();
    if (IsPosition(ri->pRecordOrder, CMA_FIRST)) {
        at = 0;
    } else if (!IsPosition(ri->pRecordOrder, CMA_END)) {
        // The anchor is checked before the batch is marked, so a record of the batch cannot serve
        // as its own anchor.
        if (!c.Inserted(ri->pRecordOrder)) {
            return failed;
        }
        at = HeadOf(ri->pRecordOrder)->order + 1;
    }
    // Reused, so that inserting one record at a time allocates nothing.
    std::vector<RECORDCORE*>& batch = c.batch;
    batch.clear();
    RECORDCORE* r = first;
    for (ULONG i = 0; i < ri->cRecordsInsert; ++i) {
        if (r == nullptr || !c.Valid(r) || HeadOf(r)->inserted != 0) {
            // Only the records this call marked are in the batch; the one that failed is not, and
            // keeps its state.
            for (RECORDCORE* taken : batch) {
                HeadOf(taken)->inserted = 0;
            }
            return failed;
        }
        HeadOf(r)->inserted = 1; // marks it taken, so a record listed twice fails
        batch.push_back(r);
        r = r->preccNextRecord;
    }
    // The caller may have left emphasis bits set. They are cleared because c.selected and
    // c.cursored know nothing of these records yet.
    for (RECORDCORE* b : batch) {
        b->flRecordAttr &= ~(CRA_SELECTED | CRA_CURSORED | CRA_FILTERED);
    }
    if (at == c.order.size()) {
        // Appended: the views hear of it in one batch, now or when the loop runs next.
        for (RECORDCORE* b : batch) {
            Head* h = HeadOf(b);
            h->order = static_cast<ULONG>(c.order.size());
            c.order.push_back(b);
            h->row = static_cast<LONG>(c.rows.size());
            c.rows.push_back(b);
        }
        if (ri->fInvalidateRecord != 0) {
            c.Flush();
        } else {
            c.PostFlush();
        }
    } else {
        // Rows still waiting at the end must be announced first: `committed` is set to the full
        // row count below, and they would never be reported afterwards.
        c.Flush();
        const std::size_t row = RowFor(c, at);
        c.order.insert(c.order.begin() + static_cast<std::ptrdiff_t>(at), batch.begin(),
                       batch.end());
        Renumber(c, at);
        // The model takes an inclusive range: three records going in at row 4 are announced as 4
        // to 6. The announcement comes before c.rows changes, and the end call after both the list
        // and the row numbers are right again.
        c.model->BeginInsertRows(static_cast<int>(row), static_cast<int>(row + batch.size() - 1));
        c.rows.insert(c.rows.begin() + static_cast<std::ptrdiff_t>(row), batch.begin(),
                      batch.end());
        c.committed = c.rows.size();
        RenumberRows(c, row);
        c.model->EndInsertRows();
    }
    return MRFROMLONG(static_cast<ULONG>(c.order.size()));
}

// Takes records out and returns how many remain, or -1 on failure. A count of 0 means all of them.
// One listed record that is not inserted fails the whole call before anything is removed. With
// CMA_FREE the records' memory is released as well.
MRESULT Remove(Cnr& c, RECORDCORE** list, USHORT count, USHORT flags) {
    const MRESULT failed = MRFROMLONG(static_cast<ULONG>(-1));
    if (c.inCallback) {
        return failed;
    }
    c.Flush();
    std::vector<RECORDCORE*> gone;
    if (count == 0) {
        // A copy is needed, since c.order is emptied below while `gone` is still walked.
        gone = c.order;
    } else {
        if (list == nullptr) {
            return failed;
        }
        for (USHORT i = 0; i < count; ++i) {
            if (!c.Inserted(list[i])) {
                return failed;
            }
        }
        gone.assign(list, list + count);
        // A record listed twice must be handled once, or it would be erased and freed twice. It
        // also makes the size of `gone` comparable with that of c.order, to tell whether
        // everything goes.
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    }
    if (c.edit.mle != NULLHANDLE &&
        std::find(gone.begin(), gone.end(), c.edit.record) != gone.end()) {
        EndEdit(c, false);
    }
    // The views would make another record current (and selected) in the removed one's place.
    if (c.cursored != nullptr && std::find(gone.begin(), gone.end(), c.cursored) != gone.end()) {
        SelectRecord(c, c.cursored, CRA_CURSORED, false);
    }
    if (gone.size() == c.order.size()) {
        // All of them: the views start over, and no record is visited before it is released.
        c.model->BeginReset();
        c.order.clear();
        c.rows.clear();
        c.committed = 0;
        c.model->EndReset();
        // Walks a copy, because Unselect erases from c.selected.
        for (RECORDCORE* r : std::vector<RECORDCORE*>(c.selected)) {
            Unselect(c, r);
        }
        if (c.cursored != nullptr) {
            Unselect(c, c.cursored);
        }
        RestoreEmphasis(c);
    } else if (gone.size() > 64) {
        // Many at once: the views start over.
        c.model->BeginReset();
        for (RECORDCORE* r : gone) {
            HeadOf(r)->inserted = 2; // marks it leaving
        }
        // One pass over each list, however many records go; looking each one up and erasing it
        // singly would shift the tail every time.
        std::erase_if(c.order, [](RECORDCORE* r) { return HeadOf(r)->inserted == 2; });
        std::erase_if(c.rows, [](RECORDCORE* r) { return HeadOf(r)->inserted == 2; });
        Renumber(c, 0);
        RenumberRows(c, 0);
        c.committed = c.rows.size();
        c.model->EndReset();
        // Starting over forgets the selection; the records that stay keep theirs.
        for (RECORDCORE* r : gone) {
            Unselect(c, r);
        }
        RestoreEmphasis(c);
    } else {
        // One at a time, so that the views keep their place and selection.
        std::sort(gone.begin(), gone.end(),
                  [](RECORDCORE* a, RECORDCORE* b) { return HeadOf(a)->order > HeadOf(b)->order; });
        std::size_t lowest = c.order.size();
        for (RECORDCORE* r : gone) {
            Head* h = HeadOf(r);
            if (h->row >= 0) {
                c.model->BeginRemoveRows(h->row, h->row);
                c.rows.erase(c.rows.begin() + h->row);
                c.committed = c.rows.size();
                // The removed record is no longer in c.rows, so its head still holds the row it
                // had. The records behind it are renumbered before the views hear that the removal
                // is over.
                RenumberRows(c, static_cast<std::size_t>(h->row));
                c.model->EndRemoveRows();
            }
            c.order.erase(c.order.begin() + static_cast<std::ptrdiff_t>(h->order));
            lowest = std::min<std::size_t>(lowest, h->order);
        }
        Renumber(c, lowest);
    }
    // Common end of the three ways. The head and the emphasis are cleared before Free, which may
    // release the block the record lies in. A record that is not freed can be inserted again
    // later.
    for (RECORDCORE* r : gone) {
        Head* h = HeadOf(r);
        h->inserted = 0;
        h->row = -1;
        Unselect(c, r);
        if ((flags & CMA_FREE) != 0) {
            Free(c, r);
        }
    }
    return MRFROMLONG(static_cast<ULONG>(c.order.size()));
}

MRESULT FreeRecords(Cnr& c, RECORDCORE** list, USHORT count) {
    if (list == nullptr || count == 0) {
        return MRFROMLONG(FALSE);
    }
    // All records are checked before any is freed, so a bad entry leaves the whole list untouched.
    // An inserted record is refused: it has to be removed first.
    for (USHORT i = 0; i < count; ++i) {
        if (!c.Valid(list[i]) || HeadOf(list[i])->inserted != 0) {
            return MRFROMLONG(FALSE);
        }
    }
    for (USHORT i = 0; i < count; ++i) {
        if (c.Valid(list[i])) { // listed twice: freed once
            Free(c, list[i]);
        }
    }
    return MRFROMLONG(TRUE);
}

// Steps through the item order, hidden records included. It does not wrap: CMA_NEXT at the last
// record and CMA_PREV at the first give null. The place comes from the record's head, so no search
// is needed.
MRESULT QueryRecord(Cnr& c, RECORDCORE* ref, USHORT cmd) {
    if (c.order.empty()) {
        return nullptr;
    }
    switch (cmd) {
    case CMA_FIRST:
        return MRFROMP(c.order.front());
    case CMA_LAST:
        return MRFROMP(c.order.back());
    case CMA_NEXT:
    case CMA_PREV: {
        if (!c.Inserted(ref)) {
            return nullptr;
        }
        const ULONG at = HeadOf(ref)->order;
        if (cmd == CMA_NEXT) {
            return at + 1 < c.order.size() ? MRFROMP(c.order[at + 1]) : nullptr;
        }
        return at > 0 ? MRFROMP(c.order[at - 1]) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Finds the next record in item order, after the given one, that has all the bits of `mask`.
// Callers list them all by passing each result back in, starting with CMA_FIRST.
MRESULT QueryEmphasis(Cnr& c, RECORDCORE* after, ULONG mask) {
    std::size_t from = 0;
    if (!IsPosition(after, CMA_FIRST)) {
        if (!c.Inserted(after)) {
            return nullptr;
        }
        from = HeadOf(after)->order + 1;
    }
    if (mask == CRA_SELECTED) {
        // The selection is small; the records are many.
        RECORDCORE* best = nullptr;
        // c.selected is not in item order, so the lowest place not before `from` is sought. With
        // selected records at 7, 2 and 5, asking after the one at 2 gives `from` 3 and returns the
        // one at 5.
        for (RECORDCORE* r : c.selected) {
            const ULONG at = HeadOf(r)->order;
            if (at >= from && (best == nullptr || at < HeadOf(best)->order)) {
                best = r;
            }
        }
        return MRFROMP(best);
    }
    for (std::size_t i = from; i < c.order.size(); ++i) {
        if ((c.order[i]->flRecordAttr & mask) == mask) {
            return MRFROMP(c.order[i]);
        }
    }
    return nullptr;
}

MRESULT SetEmphasis(Cnr& c, RECORDCORE* r, bool on, ULONG attr) {
    if (!c.Inserted(r)) {
        return MRFROMLONG(FALSE);
    }
    c.Flush();
    SelectRecord(c, r, attr, on);
    // Selection and cursor also live in lists and views, so SelectRecord deals with them, and the
    // filtered bit belongs to Filter. The remaining bits exist only in the record: they are set
    // here and the row is reported as changed.
    const ULONG others = attr & ~(CRA_SELECTED | CRA_CURSORED | CRA_FILTERED);
    if (others != 0) {
        if (on) {
            r->flRecordAttr |= others;
        } else {
            r->flRecordAttr &= ~others;
        }
        c.model->RowsChanged(HeadOf(r)->row, HeadOf(r)->row);
    }
    return MRFROMLONG(TRUE);
}

// Reports changed record contents to the views. Without a list, all rows count as changed. Entries
// that are not inserted or not shown are skipped, and the call still succeeds.
MRESULT Invalidate(Cnr& c, RECORDCORE** list, USHORT count) {
    c.Flush();
    if (count == 0 || list == nullptr) {
        c.model->AllChanged();
        return MRFROMLONG(TRUE);
    }
    for (USHORT i = 0; i < count; ++i) {
        if (c.Inserted(list[i]) && HeadOf(list[i])->row >= 0) {
            c.model->RowsChanged(HeadOf(list[i])->row, HeadOf(list[i])->row);
        }
    }
    return MRFROMLONG(TRUE);
}

// After the item order has changed: the records learn their new places, the shown rows follow
// the order, and the views take it in. One pass over the records: each is far from the last
// in memory.
void Reordered(Cnr& c) {
    // Has to be asked before c.rows is cleared, since it compares the sizes of the two lists.
    const bool all = AllShown(c);
    c.rows.clear();
    for (std::size_t i = 0; i < c.order.size(); ++i) {
        RECORDCORE* r = c.order[i];
        Head* h = HeadOf(r);
        h->order = static_cast<ULONG>(i);
        // `row` still holds the old value here, and only its sign matters: it tells whether the
        // record was shown. The number of rows stays the same, so `committed` needs no change.
        if (all || h->row >= 0) {
            h->row = static_cast<LONG>(c.rows.size());
            c.rows.push_back(r);
        }
    }
    c.model->EndRelayout();
}

// Ends an edit and lets the views note where their selection is, before the order changes.
bool BeginReorder(Cnr& c) {
    if (c.inCallback) {
        return false;
    }
    c.Flush();
    if (c.edit.mle != NULLHANDLE) {
        EndEdit(c, true);
    }
    c.model->BeginRelayout();
    return true;
}

// Sorts all records, hidden ones too, by the caller's function; a negative result puts the first
// before the second. The sort is stable, so records that compare equal keep their order, and
// sorting by name and then by size leaves equal sizes in name order.
MRESULT Sort(Cnr& c, PFNCNRSORT compare, PVOID storage) {
    if (compare == nullptr || !BeginReorder(c)) {
        return MRFROMLONG(FALSE);
    }
    // The caller's function may send messages back to the container. The flag makes those that
    // would change c.order fail while the sort is moving its elements.
    c.inCallback = true;
    std::stable_sort(
        c.order.begin(), c.order.end(),
        [compare, storage](RECORDCORE* a, RECORDCORE* b) { return compare(a, b, storage) < 0; });
    c.inCallback = false;
    Reordered(c);
    return MRFROMLONG(TRUE);
}

// Returns the total whatever the capacity, so a caller can pass null first to learn the size. With
// 25 records and a capacity of 10, 10 are copied and 25 is returned.
MRESULT QueryOrder(const Cnr& c, RECORDCORE** out, ULONG capacity) {
    if (out != nullptr) {
        std::copy_n(c.order.begin(), std::min<std::size_t>(capacity, c.order.size()), out);
    }
    return MRFROMLONG(static_cast<ULONG>(c.order.size()));
}

// Takes a complete new order from the caller. The list must be as long as c.order, and each entry
// inserted and different from the others; together these make it a rearrangement of the same
// records.
MRESULT SetOrder(Cnr& c, RECORDCORE** list, ULONG count) {
    if (c.inCallback || count != c.order.size() || (count != 0 && list == nullptr)) {
        return MRFROMLONG(FALSE);
    }
    // Each record once: marked as seen in its head, the marks taken off again whatever the
    // outcome.
    ULONG seen = 0;
    for (; seen < count; ++seen) {
        RECORDCORE* r = list[seen];
        if (!c.Inserted(r) || HeadOf(r)->mark != 0) {
            break;
        }
        HeadOf(r)->mark = 1;
    }
    // Only the entries before `seen` were marked by this call. For the list A B A the loop stops
    // at 2, and A and B are unmarked.
    for (ULONG i = 0; i < seen; ++i) {
        HeadOf(list[i])->mark = 0;
    }
    if (seen != count || !BeginReorder(c)) {
        return MRFROMLONG(FALSE);
    }
    c.order.assign(list, list + count);
    Reordered(c);
    return MRFROMLONG(TRUE);
}

// Shows the records that `accept` returns nonzero for, in item order; a null function shows them
// all. Hidden records stay in c.order with row -1 and the CRA_FILTERED bit. Each call judges every
// record afresh, whatever an earlier filter decided.
MRESULT Filter(Cnr& c, PFNCNRFILTER accept, PVOID storage) {
    if (c.inCallback) {
        return MRFROMLONG(FALSE);
    }
    c.Flush();
    if (c.edit.mle != NULLHANDLE) {
        EndEdit(c, true);
    }
    c.model->BeginRelayout();
    c.inCallback = true;
    // The rows of the filter before last, kept: a new block as large as the records would come
    // fresh from the system at every filter.
    std::vector<RECORDCORE*> shown = std::move(c.spareRows);
    shown.clear();
    shown.reserve(c.order.size());
    for (RECORDCORE* r : c.order) {
        const bool ok = accept == nullptr || accept(r, storage) != FALSE;
        // The new rows are numbered as they are found: the model still reads the old ones
        // until the relayout ends, through c.rows.
        if (ok) {
            r->flRecordAttr &= ~CRA_FILTERED;
            HeadOf(r)->row = static_cast<LONG>(shown.size());
            shown.push_back(r);
        } else {
            r->flRecordAttr |= CRA_FILTERED;
            HeadOf(r)->row = -1;
        }
    }
    c.inCallback = false;
    // The old rows end up in `shown` and become the spare block of the next call, so two blocks
    // take turns.
    c.rows.swap(shown);
    c.spareRows = std::move(shown);
    c.committed = c.rows.size();
    c.model->EndRelayout();
    // A hidden record is neither selected nor cursored.
    for (RECORDCORE* r : std::vector<RECORDCORE*>(c.selected)) {
        if (HeadOf(r)->row < 0) {
            SelectRecord(c, r, CRA_SELECTED, false);
        }
    }
    if (c.cursored != nullptr && HeadOf(c.cursored)->row < 0) {
        c.cursored->flRecordAttr &= ~CRA_CURSORED;
        c.cursored = nullptr;
    }
    return MRFROMLONG(TRUE);
}

// --- columns ----------------------------------------------------------------------------

MRESULT AllocFields(Cnr& c, ULONG count) {
    if (count == 0 || count > 0xFFFF) {
        return nullptr;
    }
    FIELDINFO* first = nullptr;
    FIELDINFO* previous = nullptr;
    for (ULONG i = 0; i < count; ++i) {
        auto* f = new FIELDINFO{};
        f->cb = sizeof(FIELDINFO);
        c.allocatedFields.push_back(f);
        if (previous != nullptr) {
            previous->pNextFieldInfo = f;
        } else {
            first = f;
        }
        previous = f;
    }
    return MRFROMP(first);
}

// Compares pointers only, so an unknown pointer can be tested without being read.
bool Allocated(const Cnr& c, const FIELDINFO* f) {
    return f != nullptr && std::find(c.allocatedFields.begin(), c.allocatedFields.end(), f) !=
                               c.allocatedFields.end();
}

// Inserts a chain of columns and returns the new total, or 0 on failure. The batch is gathered and
// checked first, so a column that is unknown, already inserted or listed twice leaves everything
// unchanged. A null pFieldInfoOrder appends, as CMA_END does.
MRESULT InsertFields(Cnr& c, FIELDINFO* first, const FIELDINFOINSERT* fii) {
    if (fii == nullptr || fii->cFieldInfoInsert == 0) {
        return MRFROMLONG(0);
    }
    std::vector<FIELDINFO*> batch;
    FIELDINFO* f = first;
    for (ULONG i = 0; i < fii->cFieldInfoInsert; ++i) {
        if (!Allocated(c, f) || c.FieldIndex(f) >= 0 ||
            std::find(batch.begin(), batch.end(), f) != batch.end()) {
            return MRFROMLONG(0);
        }
        batch.push_back(f);
        f = f->pNextFieldInfo;
    }
    std::size_t at = c.fields.size();
    if (fii->pFieldInfoOrder != nullptr &&
        reinterpret_cast<ULONG_PTR>(fii->pFieldInfoOrder) == CMA_FIRST) {
        at = 0;
    } else if (fii->pFieldInfoOrder != nullptr &&
               reinterpret_cast<ULONG_PTR>(fii->pFieldInfoOrder) != CMA_END) {
        const int after = c.FieldIndex(fii->pFieldInfoOrder);
        if (after < 0) {
            return MRFROMLONG(0);
        }
        at = static_cast<std::size_t>(after) + 1;
    }
    c.Flush();
    if (c.edit.mle != NULLHANDLE) {
        EndEdit(c, true);
    }
    // Column 0 of the model is the record itself.
    c.model->BeginInsertColumns(static_cast<int>(at) + 1, static_cast<int>(at + batch.size()));
    c.fields.insert(c.fields.begin() + static_cast<std::ptrdiff_t>(at), batch.begin(), batch.end());
    c.model->EndInsertColumns();
    ApplyColumns(c);
    return MRFROMLONG(static_cast<ULONG>(c.fields.size()));
}

MRESULT RemoveFields(Cnr& c, FIELDINFO** list, USHORT count, USHORT flags) {
    std::vector<FIELDINFO*> gone;
    if (count == 0) {
        gone = c.fields;
    } else {
        if (list == nullptr) {
            return MRFROMLONG(static_cast<ULONG>(-1));
        }
        for (USHORT i = 0; i < count; ++i) {
            if (c.FieldIndex(list[i]) < 0) {
                return MRFROMLONG(static_cast<ULONG>(-1));
            }
            gone.push_back(list[i]);
        }
    }
    c.Flush();
    if (c.edit.mle != NULLHANDLE) {
        EndEdit(c, false);
    }
    for (FIELDINFO* f : gone) {
        // Looked up again each time, because earlier removals shift the indexes. A column listed
        // twice is not found the second time and is skipped.
        const int at = c.FieldIndex(f);
        if (at < 0) {
            continue;
        }
        c.model->BeginRemoveColumns(at + 1, at + 1);
        c.fields.erase(c.fields.begin() + at);
        c.model->EndRemoveColumns();
        // These pointers must not outlast the column: QueryInfo hands `lastLeft` back to callers,
        // and the column may be deleted just below.
        if (c.lastLeft == f) {
            c.lastLeft = nullptr;
        }
        if (c.sortColumn == f) {
            c.sortColumn = nullptr;
        }
        if ((flags & CMA_FREE) != 0) {
            std::erase(c.allocatedFields, f);
            delete f;
        }
    }
    ApplyColumns(c);
    return MRFROMLONG(static_cast<ULONG>(c.fields.size()));
}

// Deletes columns that have been removed or were never inserted. The first loop refuses the whole
// list for one bad entry; the second asks again, so that a column listed twice is deleted once.
MRESULT FreeFields(Cnr& c, FIELDINFO** list, USHORT count) {
    if (list == nullptr || count == 0) {
        return MRFROMLONG(FALSE);
    }
    for (USHORT i = 0; i < count; ++i) {
        if (!Allocated(c, list[i]) || c.FieldIndex(list[i]) >= 0) {
            return MRFROMLONG(FALSE);
        }
    }
    for (USHORT i = 0; i < count; ++i) {
        if (Allocated(c, list[i])) {
            std::erase(c.allocatedFields, list[i]);
            delete list[i];
        }
    }
    return MRFROMLONG(TRUE);
}

MRESULT QueryField(const Cnr& c, FIELDINFO* ref, USHORT cmd) {
    if (c.fields.empty()) {
        return nullptr;
    }
    switch (cmd) {
    case CMA_FIRST:
        return MRFROMP(c.fields.front());
    case CMA_LAST:
        return MRFROMP(c.fields.back());
    case CMA_NEXT:
    case CMA_PREV: {
        const int at = c.FieldIndex(ref);
        if (at < 0) {
            return nullptr;
        }
        const int next = at + (cmd == CMA_NEXT ? 1 : -1);
        return next >= 0 && static_cast<std::size_t>(next) < c.fields.size()
                   ? MRFROMP(c.fields[static_cast<std::size_t>(next)])
                   : nullptr;
    }
    default:
        return nullptr;
    }
}

// --- settings ---------------------------------------------------------------------------

MRESULT SetInfo(Cnr& c, const CNRINFO* info, ULONG which) {
    if (info == nullptr) {
        return MRFROMLONG(FALSE);
    }
    c.Flush();
    if (c.edit.mle != NULLHANDLE) {
        EndEdit(c, true);
    }
    bool view = false;
    if ((which & CMA_PFIELDINFOLAST) != 0) {
        if (info->pFieldInfoLast != nullptr && c.FieldIndex(info->pFieldInfoLast) < 0) {
            return MRFROMLONG(FALSE);
        }
        c.lastLeft = info->pFieldInfoLast;
        view = true;
    }
    if ((which & CMA_XVERTSPLITBAR) != 0) {
        c.split = info->xVertSplitbar;
        view = true;
    }
    if ((which & CMA_SLBITMAPORICON) != 0) {
        c.iconSize = info->slBitmapOrIcon;
        view = true;
    }
    if ((which & CMA_FLWINDOWATTR) != 0) {
        c.view = info->flWindowAttr;
        view = true;
    }
    if (view) {
        ApplyView(c);
    }
    return MRFROMLONG(TRUE);
}

// Fills a complete structure and copies as much of its front as the caller has room for. The
// result is the number of bytes copied.
MRESULT QueryInfo(const Cnr& c, CNRINFO* info, ULONG size) {
    if (info == nullptr) {
        return MRFROMLONG(0);
    }
    CNRINFO now{};
    now.cb = sizeof(CNRINFO);
    now.pFieldInfoLast = c.lastLeft;
    now.flWindowAttr = c.view;
    now.cRecords = static_cast<ULONG>(c.order.size());
    now.slBitmapOrIcon = c.iconSize;
    now.cFields = static_cast<ULONG>(c.fields.size());
    now.xVertSplitbar = c.split;
    const ULONG n = std::min<ULONG>(size, sizeof now);
    std::memcpy(info, &now, n);
    return MRFROMLONG(n);
}

// Empties the lists inside a model reset and takes the views down before any memory is released,
// so that nothing still shows a record being freed. Walking the chunks and allocated columns also
// frees those that were never inserted.
void DestroyAll(Cnr& c) {
    if (c.edit.mle != NULLHANDLE) {
        EndEdit(c, false);
    }
    c.model->BeginReset();
    c.order.clear();
    c.rows.clear();
    c.committed = 0;
    c.fields.clear();
    c.selected.clear();
    c.cursored = nullptr;
    c.lastLeft = nullptr;
    c.sortColumn = nullptr;
    c.model->EndReset();
    DestroyViews(c);
    for (Chunk* chunk : std::vector<Chunk*>(c.chunks)) {
        chunk->~Chunk();
        std::free(chunk);
    }
    c.chunks.clear();
    for (FIELDINFO* f : c.allocatedFields) {
        delete f;
    }
    c.allocatedFields.clear();
}

// The record travels as it is: null when there is none (NotifyOwner would put the
// container's handle in its place).
void ContextMenu(HWND hwnd, RECORDCORE* r) {
    const Window* w = FindWindow(hwnd);
    if (w == nullptr || w->owner == NULLHANDLE) {
        return;
    }
    RouteScope scope;
    WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(w->id), CN_CONTEXTMENU),
               MPFROMP(r));
}

// The event number is registered on the first call and kept, so the sender in PostFlush and the
// receiver in CnrWidget agree on it.
QEvent::Type FlushType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Holds the container's state with its widget and receives the event that PostFlush sends, which
// announces the appended rows once the event loop runs.
class CnrWidget : public Routed<CnrBase> {
public:
    using Routed<CnrBase>::Routed;

protected:
    bool event(QEvent* e) override {
        if (e->type() == FlushType()) {
            // Cleared before the flush, so that records appended while the views react can post an
            // event of their own.
            cnr.flushPosted = false;
            cnr.Flush();
            return true;
        }
        return Routed<CnrBase>::event(e);
    }
};

// Queries on the item order need no flush, as c.order is current at once. Messages about positions
// on screen, scrolling, editing, keys and the mouse flush first, so that the views know all rows.
// A window that is no container gets null.
MRESULT CnrProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    Cnr* cp = CnrOf(hwnd);
    if (w == nullptr || cp == nullptr) {
        return nullptr;
    }
    Cnr& c = *cp;
    switch (msg) {
    case CM_ALLOCRECORD:
        return AllocRecords(c, LONGFROMMP(mp1), LONGFROMMP(mp2));
    case CM_INSERTRECORD:
        return Insert(c, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)),
                      static_cast<const RECORDINSERT*>(PVOIDFROMMP(mp2)));
    case CM_REMOVERECORD:
        return Remove(c, static_cast<RECORDCORE**>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2),
                      SHORT2FROMMP(mp2));
    case CM_FREERECORD:
        return FreeRecords(c, static_cast<RECORDCORE**>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_QUERYRECORD:
        return QueryRecord(c, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_QUERYRECORDEMPHASIS:
        return QueryEmphasis(c, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_SETRECORDEMPHASIS:
        return SetEmphasis(c, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2) != 0,
                           SHORT2FROMMP(mp2));
    case CM_INVALIDATERECORD:
        return Invalidate(c, static_cast<RECORDCORE**>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_SORTRECORD:
        return Sort(c, reinterpret_cast<PFNCNRSORT>(PVOIDFROMMP(mp1)), PVOIDFROMMP(mp2));
    case CM_FILTER:
        return Filter(c, reinterpret_cast<PFNCNRFILTER>(PVOIDFROMMP(mp1)), PVOIDFROMMP(mp2));
    case CM_QUERYRECORDORDER:
        return QueryOrder(c, static_cast<RECORDCORE**>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_SETRECORDORDER:
        return SetOrder(c, static_cast<RECORDCORE**>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_ARRANGE:
        c.Flush();
        ArrangeIcons(c);
        return MRFROMLONG(TRUE);
    case CM_ALLOCDETAILFIELDINFO:
        return AllocFields(c, SHORT1FROMMP(mp1));
    case CM_INSERTDETAILFIELDINFO:
        return InsertFields(c, static_cast<FIELDINFO*>(PVOIDFROMMP(mp1)),
                            static_cast<const FIELDINFOINSERT*>(PVOIDFROMMP(mp2)));
    case CM_REMOVEDETAILFIELDINFO:
        return RemoveFields(c, static_cast<FIELDINFO**>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2),
                            SHORT2FROMMP(mp2));
    case CM_FREEDETAILFIELDINFO:
        return FreeFields(c, static_cast<FIELDINFO**>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_QUERYDETAILFIELDINFO:
        return QueryField(c, static_cast<FIELDINFO*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_INVALIDATEDETAILFIELDINFO:
        c.Flush();
        if (c.edit.mle != NULLHANDLE) {
            EndEdit(c, true);
        }
        ApplyColumns(c);
        c.model->AllChanged();
        return MRFROMLONG(TRUE);
    case CM_SETCNRINFO:
        return SetInfo(c, static_cast<const CNRINFO*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
    case CM_QUERYCNRINFO:
        return QueryInfo(c, static_cast<CNRINFO*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
    case CM_QUERYRECORDRECT: {
        auto* out = static_cast<RECTL*>(PVOIDFROMMP(mp1));
        auto* q = static_cast<const QUERYRECORDRECT*>(PVOIDFROMMP(mp2));
        if (out == nullptr || q == nullptr || !c.Inserted(q->pRecord)) {
            return MRFROMLONG(FALSE);
        }
        c.Flush();
        return MRFROMLONG(
            RecordRect(c, q->pRecord, q->fRightSplitWindow != 0, q->fsExtent, out) ? TRUE : FALSE);
    }
    case CM_QUERYRECORDFROMRECT: {
        auto* q = static_cast<const QUERYRECFROMRECT*>(PVOIDFROMMP(mp2));
        auto* after = static_cast<RECORDCORE*>(PVOIDFROMMP(mp1));
        if (q == nullptr) {
            return nullptr;
        }
        c.Flush();
        // Anything that is not an inserted record starts the search from the beginning, as
        // CMA_FIRST does. Otherwise only records later in the item order qualify, so passing each
        // result back in moves the search on.
        const ULONG from =
            IsPosition(after, CMA_FIRST) || !c.Inserted(after) ? 0 : HeadOf(after)->order + 1;
        for (RECORDCORE* r : RecordsInRect(c, q->rect, (q->fsSearch & CMA_COMPLETE) != 0)) {
            if (HeadOf(r)->order >= from) {
                return MRFROMP(r);
            }
        }
        return nullptr;
    }
    case CM_SCROLLWINDOW:
        c.Flush();
        Scroll(c, SHORT1FROMMP(mp1) == CMA_VERTICAL, static_cast<LONG>(LONGFROMMP(mp2)), 1);
        return MRFROMLONG(TRUE);
    case CM_HORZSCROLLSPLITWINDOW:
        c.Flush();
        Scroll(c, false, static_cast<LONG>(LONGFROMMP(mp2)), SHORT1FROMMP(mp1) == CMA_LEFT ? 0 : 1);
        return MRFROMLONG(TRUE);
    case CM_OPENEDIT: {
        auto* ed = static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp1));
        if (ed == nullptr || !c.Inserted(ed->pRecord) ||
            (ed->pFieldInfo != nullptr && c.FieldIndex(ed->pFieldInfo) < 0)) {
            return MRFROMLONG(FALSE);
        }
        c.Flush();
        return MRFROMLONG(BeginEdit(c, ed->pRecord, ed->pFieldInfo) ? TRUE : FALSE);
    }
    case CM_CLOSEEDIT:
        if (c.edit.mle == NULLHANDLE) {
            return MRFROMLONG(FALSE);
        }
        EndEdit(c, true);
        return MRFROMLONG(TRUE);
    case CM_SETEMPTYTEXT: {
        const auto* text = static_cast<PCSZ>(PVOIDFROMMP(mp1));
        c.emptyText = text != nullptr ? ToQt(text) : QString();
        RedrawViews(c);
        return MRFROMLONG(TRUE);
    }
    case CM_SETSORTCOLUMN: {
        auto* column = static_cast<PFIELDINFO>(PVOIDFROMMP(mp1));
        // Null is allowed and means that no column is the sort column.
        if (column != nullptr && c.FieldIndex(column) < 0) {
            return MRFROMLONG(FALSE);
        }
        c.sortColumn = column;
        c.sortDescending = LONGFROMMP(mp2) != 0;
        ApplySortColumn(c);
        return MRFROMLONG(TRUE);
    }
    case WM_CHAR: {
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        // Only Enter going down, without Ctrl, Alt or Shift, opens a record. The key counts as
        // handled even when there is no record to report.
        if ((fs & KC_VIRTUALKEY) != 0 && (fs & KC_KEYUP) == 0 &&
            (fs & (KC_CTRL | KC_ALT | KC_SHIFT)) == 0 && (vk == VK_NEWLINE || vk == VK_ENTER)) {
            c.Flush();
            if (RECORDCORE* r = KeyboardRecord(c)) {
                NOTIFYRECORDENTER nre{hwnd, TRUE, r};
                NotifyOwner(hwnd, CN_ENTER, MPFROMP(&nre));
            }
            return MRFROMLONG(TRUE);
        }
        // Shift+F10 or the context-menu key (which Qt tells apart from F10).
        const QEvent* e = CurrentEvent(hwnd, WM_CHAR);
        const bool menuKey =
            (fs & KC_VIRTUALKEY) != 0 && (fs & KC_KEYUP) == 0 && vk == VK_F10 &&
            ((fs & KC_SHIFT) != 0 ||
             (e != nullptr && static_cast<const QKeyEvent*>(e)->key() == Qt::Key_Menu));
        if (menuKey) {
            c.Flush();
            ContextMenu(hwnd, KeyboardRecord(c));
            return MRFROMLONG(TRUE);
        }
        c.Flush();
        return ControlChar(hwnd, mp1, mp2);
    }
    case WM_CONTEXTMENU: {
        c.Flush();
        // A nonzero second half of mp2 selects the keyboard's record instead of the one at the
        // point. The coordinates arrive as unsigned halves; the cast to SHORT restores negative
        // ones, so 65535 becomes -1.
        RECORDCORE* r = SHORT2FROMMP(mp2) != 0
                            ? KeyboardRecord(c)
                            : RecordAt(c, POINTL{static_cast<SHORT>(SHORT1FROMMP(mp1)),
                                                 static_cast<SHORT>(SHORT2FROMMP(mp1))});
        ContextMenu(hwnd, r);
        return MRFROMLONG(TRUE);
    }
    case WM_SETFOCUS:
        NotifyOwner(hwnd, LONGFROMMP(mp2) != 0 ? CN_SETFOCUS : CN_KILLFOCUS);
        return nullptr;
    case WM_PRESPARAMCHANGED:
        ApplyColors(c);
        return nullptr;
    case WM_DESTROY:
        DestroyAll(c);
        return nullptr;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        return DefaultWindowParams(*w, msg, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    default:
        // A mouse message is about to be matched to what is on screen, so waiting rows are shown
        // first.
        if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
            c.Flush();
        }
        return ControlDefault(hwnd, msg, mp1, mp2);
    }
}

// Builds the widget for a new container window. The handle must be set before records are
// allocated, since each is stamped with it and Valid compares it. The address of this function
// also serves CnrOf as the mark of a container.
WindowLink* MakeContainer(Window& w, QWidget* parent, const CREATESTRUCT& cs) {
    auto* widget = new CnrWidget(parent);
    Cnr& c = widget->cnr;
    c.hwnd = w.hwnd;
    c.window = &w;
    c.miniRecords = (cs.flStyle & CCS_MINIRECORDCORE) != 0;
    widget->hwnd = w.hwnd;
    MakeViews(*widget);
    return widget;
}

} // namespace

// Tells whether a pointer is a live record of this container. Small values are turned away before
// the head in front of the record is read. A freed record fails on its magic, and one from another
// container on its owner.
bool Cnr::Valid(const RECORDCORE* r) const {
    if (r == nullptr || reinterpret_cast<ULONG_PTR>(r) < 0x10000) {
        return false;
    }
    const Head* h = HeadOf(r);
    return h->magic == kLiveMagic && h->owner == hwnd;
}

// The value must be exactly 1: 0 is a record outside the container, and 2 one that Remove is
// taking out.
bool Cnr::Inserted(const RECORDCORE* r) const {
    return Valid(r) && HeadOf(r)->inserted == 1;
}

// The size includes the extra bytes asked for at allocation, unlike the record's `cb`. The record
// is not checked, so it must be valid.
ULONG Cnr::RecordBytes(const RECORDCORE* r) const {
    return HeadOf(r)->chunk->recordBytes;
}

// Announces the rows appended since the last time as one range. With 100 committed and 103 rows,
// the views hear of 100 to 102. With nothing waiting it returns at once, so handlers can call it
// freely.
void Cnr::Flush() {
    if (committed >= rows.size()) {
        return;
    }
    model->BeginInsertRows(static_cast<int>(committed), static_cast<int>(rows.size() - 1));
    committed = rows.size();
    model->EndInsertRows();
}

// Asks for a flush when the event loop next runs. A thousand appends in a row post one event,
// because `flushPosted` stays set until it arrives.
void Cnr::PostFlush() {
    if (flushPosted) {
        return;
    }
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return;
    }
    // Set only once the window is found, so that a failed attempt does not block later ones. Qt
    // takes ownership of the posted event.
    flushPosted = true;
    QCoreApplication::postEvent(w->widget, new QEvent(FlushType()));
}

// Gives the column's place, or -1 for null or a column that is not inserted. The pointer is
// compared and never read, so callers use this to check what they are given.
int Cnr::FieldIndex(const FIELDINFO* f) const {
    const auto it = std::find(fields.begin(), fields.end(), f);
    return it == fields.end() ? -1 : static_cast<int>(it - fields.begin());
}

Cnr* CnrOf(HWND hwnd) {
    // Every message to the container asks: the class tells, where a cast would search.
    Window* w = FindWindow(hwnd);
    if (w == nullptr || w->link == nullptr || w->cls == nullptr ||
        w->cls->factory != MakeContainer) {
        return nullptr;
    }
    // The cast holds because a matching factory means that MakeContainer built the link, and it
    // returns nothing but a CnrWidget.
    return &static_cast<CnrWidget*>(w->link)->cnr;
}

} // namespace pm::detail::cnr

namespace pm::detail {

// Joins the message procedure and the factory under the container's class name. The factory given
// here is the one CnrOf compares with, so the two must stay the same function.
void RegisterContainerClass() {
    RegisterBuiltinClass(WC_CONTAINER, cnr::CnrProc, CS_SIZEREDRAW, 4, cnr::MakeContainer);
}

} // namespace pm::detail
