/*
 * Keeps a bounded list of steps, each a list of actions that can be applied forward or backward.
 * An action holds images of the content and shared slots in place of raw pointers. Two maps lead
 * from a live page or record to its slot; the slot is emptied when its object goes and filled
 * again when undo or redo makes a new one, so the other actions that share it follow along. A
 * page's deletion is noted before it happens and becomes a step only once the page is gone.
 */
#include "document/history.h"

#include "document/pagemanager.h"
#include "pm/notebook.h"

#include <algorithm>

// Null while the page is deleted.
struct EditHistory::PageSlot {
    ContainerClass* page = nullptr;
};

// Null while the record is deleted.
struct EditHistory::RecordSlot {
    ContainerRecord* record = nullptr;
};

struct EditHistory::Action {
    enum Kind { kInsertRecord, kRemoveRecord, kEditRecord, kRemovePage };
    Kind kind = kInsertRecord;
    std::shared_ptr<PageSlot> page;
    std::shared_ptr<RecordSlot> record;
    // A record's place: the record before it (none: the first).
    std::shared_ptr<RecordSlot> before;
    // The record that goes or comes; for an edit, the record before the edit.
    RecordImage image;
    RecordImage after; // an edit: the record after it
    // A page that goes: its place, what it held, its records' slots, and the blank page that
    // took the place of the only page.
    std::size_t index = 0;
    PageImage pageImage;
    std::vector<std::shared_ptr<RecordSlot>> pageRecords;
    bool only = false;
    std::shared_ptr<PageSlot> replacement;
};

namespace {

void TurnTo(CvPageManegerClass& pages, const ContainerClass* page) {
    if (page != nullptr) {
        WinSendMsg(pages.NotebookWindow(), BKM_TURNTOPAGE, MPFROMLONG(page->PageId()), MPVOID);
    }
}

} // namespace

EditHistory::EditHistory(CvPageManegerClass& pages, const CellDef* pageLayout)
    : pages_(pages), pageLayout_(pageLayout) {
    // The hook captures this object, so the destructor has to take it off again.
    pages_.SetPageGoneHook([this](const ContainerClass* page) { PageGone(page); });
}

EditHistory::~EditHistory() {
    pages_.SetPageGoneHook(nullptr);
}

std::shared_ptr<EditHistory::PageSlot> EditHistory::SlotOf(ContainerClass* page) {
    // The same live page yields the same slot, so filling that slot later corrects every action
    // that shares it.
    std::shared_ptr<PageSlot>& slot = pageSlots_[page];
    if (slot == nullptr) {
        slot = std::make_shared<PageSlot>();
        slot->page = page;
    }
    return slot;
}

std::shared_ptr<EditHistory::RecordSlot> EditHistory::SlotOf(ContainerRecord* record) {
    if (record == nullptr) {
        return nullptr;
    }
    std::shared_ptr<RecordSlot>& slot = recordSlots_[record];
    if (slot == nullptr) {
        slot = std::make_shared<RecordSlot>();
        slot->record = record;
    }
    return slot;
}

void EditHistory::Push(Step step) {
    // A new change ends what could be redone. With 5 steps and done_ at 3, steps 3 and 4 go, the
    // new one becomes step 3 and done_ turns 4.
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back(std::move(step));
    if (steps_.size() > kSteps) {
        steps_.erase(steps_.begin());
    }
    done_ = steps_.size();
    Prune();
}

// Slots no step refers to any more go.
void EditHistory::Prune() {
    // A count of 1 means that the map alone holds the slot. Slots held by the pending page action
    // count higher and stay.
    std::erase_if(pageSlots_, [](const auto& entry) { return entry.second.use_count() == 1; });
    std::erase_if(recordSlots_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

void EditHistory::Clear() {
    steps_.clear();
    done_ = 0;
    pageSlots_.clear();
    recordSlots_.clear();
    pendingPage_.clear();
}

// A record's coming or going: what it holds and where it stands.
EditHistory::Action EditHistory::Presence(bool comes, ContainerClass* page, ContainerRecord* record,
                                          const RecordImage& image, ContainerRecord* before) {
    Action a;
    a.kind = comes ? Action::kInsertRecord : Action::kRemoveRecord;
    a.page = SlotOf(page);
    a.record = SlotOf(record);
    a.image = image;
    a.before = SlotOf(before);
    if (!comes) {
        // It goes now: the slot waits for the record undo makes again.
        recordSlots_.erase(record);
        // With the map entry gone too, a new record that happens to get the same address receives
        // a slot of its own.
        a.record->record = nullptr;
    }
    return a;
}

void EditHistory::Added(ContainerClass* page, ContainerRecord* record) {
    if (page != nullptr && record != nullptr) {
        Push({Presence(true, page, record, ImageOf(*record), page->RecordBefore(record))});
    }
}

void EditHistory::Deleting(ContainerClass* page, ContainerRecord* record) {
    if (page != nullptr && record != nullptr) {
        Push({Presence(false, page, record, ImageOf(*record), page->RecordBefore(record))});
    }
}

void EditHistory::Moved(ContainerClass* from, ContainerRecord* source, const RecordImage& image,
                        ContainerRecord* before, ContainerClass* to, ContainerRecord* moved) {
    if (from == nullptr || source == nullptr || to == nullptr || moved == nullptr) {
        return;
    }
    // Built before the arrival, so that the source's slot has left the map when the slot for
    // `moved` is looked up.
    Action gone = Presence(false, from, source, image, before);
    Action came = Presence(true, to, moved, ImageOf(*moved), to->RecordBefore(moved));
    // Undo runs from the back: it first makes the source record again, then removes the moved one.
    // Redo inserts in the target first and removes from the source after that.
    Push({std::move(came), std::move(gone)});
}

void EditHistory::Edited(ContainerClass* page, ContainerRecord* record, const RecordImage& before) {
    if (page == nullptr || record == nullptr) {
        return;
    }
    RecordImage now = ImageOf(*record);
    // An edit that changed nothing makes no step, and so leaves the steps that can be redone
    // alone.
    if (now == before) {
        return;
    }
    Action a;
    a.kind = Action::kEditRecord;
    a.page = SlotOf(page);
    a.record = SlotOf(record);
    a.image = before;
    a.after = std::move(now);
    Push({std::move(a)});
}

void EditHistory::DeletingPage(ContainerClass* page) {
    pendingPage_.clear();
    const int index = pages_.IndexOf(page);
    if (index < 0) {
        return;
    }
    Action a;
    a.kind = Action::kRemovePage;
    a.page = SlotOf(page);
    TakePage(a, page, static_cast<std::size_t>(index));
    pendingPage_.push_back(std::move(a));
    // Lets PageGone tell this deletion from an unannounced one, which would clear the history.
    expectedGone_ = page;
}

void EditHistory::PageDeleted() {
    expectedGone_ = nullptr;
    if (pendingPage_.empty()) {
        return;
    }
    Action& a = pendingPage_.front();
    if (pages_.IndexOf(a.page->page) >= 0) {
        pendingPage_.clear(); // it did not go
        return;
    }
    PageWent(a);
    Step step = std::move(pendingPage_);
    pendingPage_.clear();
    Push(std::move(step));
}

// What a page that is to go holds, and where it stands.
void EditHistory::TakePage(Action& a, ContainerClass* page, std::size_t index) {
    a.index = index;
    a.pageImage = page->Image();
    a.pageRecords.clear();
    for (ContainerRecord* r : page->Records()) {
        a.pageRecords.push_back(SlotOf(r));
    }
    a.only = pages_.PageCount() == 1;
}

// The page has gone: its slots and its records' wait for undo to make them again, and the
// blank page that took the place of the only page is remembered.
void EditHistory::PageWent(Action& a) {
    // The old pointer is the map's key, so the entry has to go before the slot is emptied.
    pageSlots_.erase(a.page->page);
    a.page->page = nullptr;
    for (const auto& slot : a.pageRecords) {
        recordSlots_.erase(slot->record);
        slot->record = nullptr;
    }
    a.replacement = a.only && pages_.PageCount() == 1 ? SlotOf(pages_.Page(0)) : nullptr;
}

void EditHistory::PageGone(const ContainerClass* page) {
    // The address is only compared here; the page is not looked into.
    if (page == expectedGone_) {
        return;
    }
    Clear();
}

// A page deleted by the history itself, which therefore keeps its steps.
void EditHistory::DeleteOwnPage(ContainerClass* page) {
    // DeletePage is given no page, so the notebook is turned to the right one beforehand.
    TurnTo(pages_, page);
    // Without this the hook would call Clear and destroy the very step that is being applied.
    expectedGone_ = page;
    pages_.DeletePage();
    expectedGone_ = nullptr;
    pageSlots_.erase(page);
}

void EditHistory::InsertRecord(Action& a) {
    ContainerClass* page = a.page->page;
    // Null both when the record stood first and when the record before it is gone now; the
    // insertion then gets no record to follow.
    ContainerRecord* after = a.before != nullptr ? a.before->record : nullptr;
    ContainerRecord* r = page->InsertImage(a.image, after);
    a.record->record = r;
    if (r != nullptr) {
        recordSlots_[r] = a.record;
        TurnTo(pages_, page);
        page->ShowRecord(r);
    }
}

void EditHistory::RemoveRecord(Action& a) {
    ContainerClass* page = a.page->page;
    ContainerRecord* r = a.record->record;
    // Image and place are taken afresh while the record still exists, so a later insertion brings
    // back what was removed now and not an older state.
    a.image = ImageOf(*r);
    a.before = SlotOf(page->RecordBefore(r));
    recordSlots_.erase(r);
    a.record->record = nullptr;
    page->RemoveRecord(r);
}

void EditHistory::RemovePage(Action& a) {
    ContainerClass* page = a.page->page;
    // What the page holds must be read before the deletion, and the slots emptied after it. An
    // index of -1 becomes 0, since the place is stored unsigned.
    TakePage(a, page, static_cast<std::size_t>(std::max(pages_.IndexOf(page), 0)));
    DeleteOwnPage(page);
    PageWent(a);
}

void EditHistory::InsertPage(Action& a) {
    ContainerClass* page = pages_.RestorePage(a.pageImage, a.index, pageLayout_);
    a.page->page = page;
    if (page == nullptr) {
        return;
    }
    pageSlots_[page] = a.page;
    const std::vector<ContainerRecord*> records = page->Records();
    // Old slots and new records are paired by position: the third slot gets the third record. This
    // relies on the restored page listing its records in the order they were taken.
    for (std::size_t i = 0; i < a.pageRecords.size() && i < records.size(); ++i) {
        a.pageRecords[i]->record = records[i];
        recordSlots_[records[i]] = a.pageRecords[i];
    }
    // The blank page that stood in for the only page goes again, unless it has been used.
    if (a.replacement != nullptr && a.replacement->page != nullptr &&
        !a.replacement->page->IsPopulated()) {
        // This turns the notebook to the blank page, which is why the turn to the restored page
        // comes last.
        DeleteOwnPage(a.replacement->page);
        a.replacement->page = nullptr;
    }
    TurnTo(pages_, page);
}

void EditHistory::Apply(Action& a, bool forward) {
    switch (a.kind) {
    case Action::kInsertRecord:
        // Inserting and removing are each other's reverse, so the two kinds share both methods
        // with the direction swapped.
        forward ? InsertRecord(a) : RemoveRecord(a);
        break;
    case Action::kRemoveRecord:
        forward ? RemoveRecord(a) : InsertRecord(a);
        break;
    case Action::kEditRecord:
        // The whole image is put back either way: the one after the edit for redo, the one before
        // it for undo.
        ApplyImage(*a.record->record, forward ? a.after : a.image);
        a.page->page->InvalidateRecords();
        TurnTo(pages_, a.page->page);
        a.page->page->ShowRecord(a.record->record);
        break;
    case Action::kRemovePage:
        forward ? RemovePage(a) : InsertPage(a);
        break;
    }
}

namespace {

// Whether what the action works on is there in the state the action expects.
template <class Action>
bool Applicable(const Action& a, bool forward) {
    // Undoing an insertion needs the record to be there, while redoing it needs the slot to be
    // empty, or a second copy would appear.
    const bool recordNeeded = a.kind == Action::kEditRecord ||
                              (a.kind == Action::kInsertRecord && !forward) ||
                              (a.kind == Action::kRemoveRecord && forward);
    // Decided before the record is looked at, because a page action has no record slot and the
    // last line would follow a null pointer.
    if (a.kind == Action::kRemovePage) {
        return forward ? a.page->page != nullptr : a.page->page == nullptr;
    }
    if (a.page->page == nullptr) {
        return false;
    }
    return recordNeeded ? a.record->record != nullptr : a.record->record == nullptr;
}

} // namespace

bool EditHistory::Undo() {
    if (!CanUndo()) {
        return false;
    }
    Step& step = steps_[done_ - 1];
    for (auto it = step.rbegin(); it != step.rend(); ++it) {
        // Tested right before each action and not for the whole step at once, since an earlier
        // action may fill or empty the slots that a later one uses.
        if (!Applicable(*it, false)) {
            // This destroys the step being walked, so nothing of it may be touched afterwards.
            Clear();
            return false;
        }
        Apply(*it, false);
    }
    // The step stays in the list for redo. With done_ at 3, steps_[2] was undone and done_ becomes
    // 2, the index Redo takes next.
    --done_;
    pages_.Document().SetModified();
    return true;
}

bool EditHistory::Redo() {
    if (!CanRedo()) {
        return false;
    }
    Step& step = steps_[done_];
    // Runs from the front, the opposite of Undo, so that each action finds the state it was
    // recorded in.
    for (Action& a : step) {
        if (!Applicable(a, true)) {
            Clear();
            return false;
        }
        Apply(a, true);
    }
    ++done_;
    pages_.Document().SetModified();
    return true;
}
