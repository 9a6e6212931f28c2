#pragma once

// Undo and redo of what the user does to records and pages: a new, copied or moved record, a
// deleted one, an edit (in the record dialog or in place), a deleted page with its records.
// The commands make their change as always and tell the history right after (Deleting... just
// before); Undo and Redo then make the change backwards and forwards again, restoring records
// and pages at their places. Records and pages are referred to through slots that follow them
// when undo makes them again, so a step stays right whatever came after it. The history keeps
// the last kSteps steps, starts afresh when another file is opened, and empties itself when a
// page goes in a way it was not told of (nothing of it could be undone safely then).

#include "document/recordimage.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

class CvPageManegerClass;
class ContainerClass;
struct CellDef;

class EditHistory {
public:
    static constexpr std::size_t kSteps = 100;

    // On the page manager, which makes pages again from the layout.
    EditHistory(CvPageManegerClass& pages, const CellDef* pageLayout);
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    // A record that was just made in the page (a new record, a copy).
    void Added(ContainerClass* page, ContainerRecord* record);
    // The record is about to be deleted from the page.
    void Deleting(ContainerClass* page, ContainerRecord* record);
    // A move: `image` and `before` (the record before it, or null) taken from the source
    // record before it moved; `moved` the new record in the target. Call after both steps.
    void Moved(ContainerClass* from, ContainerRecord* source, const RecordImage& image,
               ContainerRecord* before, ContainerClass* to, ContainerRecord* moved);
    // The record was just changed; `before` is what it was.
    void Edited(ContainerClass* page, ContainerRecord* record, const RecordImage& before);
    // The page is about to be deleted (DeletePage on it); PageDeleted afterwards.
    void DeletingPage(ContainerClass* page);
    void PageDeleted();

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // Each marks the document modified; false with nothing to undo or redo.
    bool Undo();
    bool Redo();
    void Clear();
    std::size_t UndoCount() const { return done_; }

private:
    struct PageSlot;
    struct RecordSlot;
    struct Action;
    using Step = std::vector<Action>;

    std::shared_ptr<PageSlot> SlotOf(ContainerClass* page);
    std::shared_ptr<RecordSlot> SlotOf(ContainerRecord* record);
    Action Presence(bool comes, ContainerClass* page, ContainerRecord* record,
                    const RecordImage& image, ContainerRecord* before);
    void Push(Step step);
    void Apply(Action& action, bool forward);
    void InsertRecord(Action& action);
    void RemoveRecord(Action& action);
    void InsertPage(Action& action);
    void RemovePage(Action& action);
    void DeleteOwnPage(ContainerClass* page);
    void TakePage(Action& action, ContainerClass* page, std::size_t index);
    void PageWent(Action& action);
    void PageGone(const ContainerClass* page);
    void Prune();

    CvPageManegerClass& pages_;
    const CellDef* pageLayout_;
    std::vector<Step> steps_;
    std::size_t done_ = 0; // steps_[0, done_) are done; the rest can be redone
    std::unordered_map<const ContainerClass*, std::shared_ptr<PageSlot>> pageSlots_;
    std::unordered_map<const ContainerRecord*, std::shared_ptr<RecordSlot>> recordSlots_;
    const ContainerClass* expectedGone_ = nullptr;
    Step pendingPage_;
};
