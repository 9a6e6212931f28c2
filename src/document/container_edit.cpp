// The record container's operations for undo and redo.

#include "document/container.h"

#include <algorithm>
#include <vector>

// On success the container owns the new record and the caller gets a pointer to it; null means
// that nothing was inserted.
ContainerRecord* ContainerClass::InsertImage(const RecordImage& image, ContainerRecord* after) {
    ContainerRecord* r = AllocRecords(1);
    if (r == nullptr) {
        return nullptr;
    }
    populated_ = true;
    ApplyImage(*r, image);
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    // A record pointer here means "insert behind it", while CMA_FIRST is a constant cast to the
    // same type and puts the record at the front.
    insert.pRecordOrder =
        after != nullptr ? &after->core : reinterpret_cast<PRECORDCORE>(CMA_FIRST);
    insert.fInvalidateRecord = TRUE;
    insert.zOrder = CMA_TOP;
    insert.cRecordsInsert = 1;
    if (LONGFROMMR(WinSendMsg(container_, CM_INSERTRECORD, MPFROMP(&r->core), MPFROMP(&insert))) ==
        0) {
        // The record is still ours after a failed insert. Its texts go first, because the record
        // holds the only pointers to them.
        ReleaseRecordTexts(r);
        PRECORDCORE one = &r->core;
        WinSendMsg(container_, CM_FREERECORD, MPFROMP(&one), MPFROMSHORT(1));
        return nullptr;
    }
    return r;
}

// `record` must not be null. After true its memory is gone, so any pointer kept to it, in a
// snapshot for instance, is stale.
bool ContainerClass::RemoveRecord(ContainerRecord* record) {
    PRECORDCORE one = &record->core;
    // Only -1 means failure; 0 is a valid result when the last record goes. Without CMA_FREE the
    // record's memory stays, so its texts can still be released below.
    if (LONGFROMMR(WinSendMsg(container_, CM_REMOVERECORD, MPFROMP(&one), MPFROM2SHORT(1, 0))) ==
        static_cast<ULONG>(-1)) {
        return false;
    }
    ReleaseRecordTexts(record);
    WinSendMsg(container_, CM_FREERECORD, MPFROMP(&one), MPFROMSHORT(1));
    InvalidateRecords();
    return true;
}

// Asked before RemoveRecord, the result can serve as InsertImage's `after`: null for the first
// record puts the new one back at the front.
ContainerRecord* ContainerClass::RecordBefore(ContainerRecord* record) const {
    return AsRecord(static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(container_, CM_QUERYRECORD, MPFROMP(&record->core),
                               MPFROM2SHORT(CMA_PREV, CMA_ITEMORDER)))));
}

ContainerRecord* ContainerClass::LastRecord() const {
    return AsRecord(static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(container_, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER)))));
}

PageImage ContainerClass::Image() const {
    PageImage image;
    image.name = name_;
    image.description = description_;
    image.application = application_;
    image.columns = columns_;
    image.populated = populated_;
    // Records() includes filtered ones, so the image does not depend on what is showing. The
    // filter and find settings are not part of it.
    for (const ContainerRecord* r : Records()) {
        image.records.push_back(ImageOf(*r));
    }
    return image;
}

void ContainerClass::ShowRecord(ContainerRecord* record) const {
    if (record == nullptr) {
        return;
    }
    WinSendMsg(container_, CM_SETRECORDEMPHASIS, MPFROMP(&record->core),
               MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
}

// Equal keys are turned round too: if Sort gives a1, a2, b, this gives b, a2, a1.
void ContainerClass::ReverseOrder() {
    const std::vector<ContainerRecord*> records = Records();
    std::vector<PRECORDCORE> reversed(records.size());
    std::transform(records.rbegin(), records.rend(), reversed.begin(),
                   [](ContainerRecord* r) { return &r->core; });
    WinSendMsg(container_, CM_SETRECORDORDER, MPFROMP(reversed.data()),
               MPFROMLONG(static_cast<ULONG>(reversed.size())));
}
